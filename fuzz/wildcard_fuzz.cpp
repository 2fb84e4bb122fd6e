// The directory-search pattern matcher: the first NUL splits the input into
// a pattern and a name. Checks what must hold for any pair under the 8.3
// find-first rules (name and extension split at the last dot).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos_wildcard.h"

namespace {

using nuvarion::platform::WildcardMatch;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool NoDot(std::string_view s) { return s.find('.') == std::string_view::npos; }

// Without wildcards a pattern is the name itself, case ignored, except that
// a trailing dot only says "no extension": "RULES." is "RULES" when neither
// has another dot.
bool PlainMatch(std::string_view pattern, std::string_view name) {
  const std::string p = Lower(pattern), n = Lower(name);
  return p == n || (p == n + "." && NoDot(n)) || (n == p + "." && NoDot(p));
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  const std::string_view pattern = in.substr(0, nul);
  const std::string_view name =
      nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
  const bool match = WildcardMatch(pattern, name);

  if (pattern.find_first_of("*?") == std::string_view::npos)
    Check(match == PlainMatch(pattern, name));
  Check(WildcardMatch(Upper(pattern), Lower(name)) == match);  // case-blind
  Check(WildcardMatch("*", name) && WildcardMatch("*.*", name));
  Check(WildcardMatch(name, name));  // a wildcard in a name stands for itself
  Check(WildcardMatch("*.", name) == (NoDot(name) || name.back() == '.'));
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos)
    Check(WildcardMatch("*" + std::string(name.substr(dot)), name));

  if (!match || pattern.empty()) return 0;
  // Widening a pattern never loses a name: a star at the end, or a wildcard
  // in place of a plain character (a `?` for a `*` narrows, so not that).
  Check(WildcardMatch(std::string(pattern) + "*", name));
  // A `?` at the end of a part may match nothing: "RULES?.TXT" finds
  // "RULES.TXT", "*.T?" finds "x.T".
  Check(WildcardMatch(std::string(pattern) + "?", name));
  const size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot != std::string_view::npos) {
    std::string longer(pattern);
    longer.insert(pattern_dot, "?");
    Check(WildcardMatch(longer, name));
  }
  const size_t at = size % pattern.size();
  if (pattern[at] != '.' && pattern[at] != '*') {
    for (char wild : {'?', '*'}) {
      std::string wider(pattern);
      wider[at] = wild;
      Check(WildcardMatch(wider, name));
    }
  }
  return 0;
}
