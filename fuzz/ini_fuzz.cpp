// The INI reader on arbitrary bytes: whatever a file holds, parsing ends,
// and every entry it yields is one that a lookup then finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/config/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nuvarion::board::IniFile ini = nuvarion::board::IniFile::Parse(text);
  for (const auto& e : ini.entries()) {
    // Keys and values are trimmed and never hold a line end.
    if (e.key.empty() || e.key.find('\n') != std::string::npos ||
        e.value.find('\n') != std::string::npos || e.line < 1)
      std::abort();
    if (ini.Find(e.key) == nullptr || ini.Find(e.section, e.key) == nullptr)
      std::abort();
  }
  ini.Find("MSGAREA");
  ini.Find("Board", "Nodes");
  return 0;
}
