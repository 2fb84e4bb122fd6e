// The directory-search pattern matcher: the first NUL splits the input into
// a pattern and a name. Checks what must hold for any pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos_path.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nuvarion::platform::WildcardMatch;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  const std::string_view pattern = in.substr(0, nul);
  const std::string_view name =
      nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
  const bool match = WildcardMatch(pattern, name);
  if (pattern.find_first_of("*?") == std::string_view::npos &&
      match != (Lower(pattern) == Lower(name)))
    std::abort();  // no wildcard: a plain comparison, case ignored
  if (!WildcardMatch("*", name)) std::abort();
  if (name.find_first_of("*?") == std::string_view::npos &&
      !WildcardMatch(name, name))
    std::abort();  // every plain name matches itself
  const std::string starred = std::string(pattern) + "*";
  // "*.*" is the one pattern that is not a plain glob: it matches names
  // without a dot as well.
  if (match && pattern != "*.*" && !WildcardMatch(starred, name))
    std::abort();
  return 0;
}
