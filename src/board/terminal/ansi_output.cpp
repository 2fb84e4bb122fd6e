#include "board/terminal/ansi_output.h"

#include "board/common/cp437.h"
#include "platform/line_ends.h"

namespace nuvarion::board {

void TranslateForAnsi(std::string_view bytes, bool cp437_terminal,
                      std::string& out) {
  static constexpr const char* kColours[8] = {
      nullptr,        "\x1b[0;1;31m", "\x1b[0;1;32m", "\x1b[0;1;33m",
      "\x1b[0;1;34m", "\x1b[0;1;35m", "\x1b[0;1;36m", "\x1b[0;37m"};
  for (char ch : platform::CrLfLineEnds(bytes)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x01 && c <= 0x07) {
      out += kColours[c];
    } else if (c == 0x0C) {
      out += "\x1b[2J\x1b[H";
    } else if (c == 0x08 || c == '\r' || c == '\n' || c == 0x1b) {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // Other control bytes have no meaning on the caller's screen.
    } else if (cp437_terminal || c < 0x80) {
      out += static_cast<char>(c);
    } else {
      AppendUtf8(out, Cp437ToUnicode(c));
    }
  }
}

}  // namespace nuvarion::board
