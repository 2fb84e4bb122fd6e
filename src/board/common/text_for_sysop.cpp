#include "board/common/text_for_sysop.h"

#include <cstdint>
#include <cstring>

#include "board/common/byte_scan.h"
#include "board/common/cp437.h"
#include "board/common/utf8.h"

namespace nuvarion::board {
namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

void AppendEscape(std::string& out, char32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[(cp >> 4) & 0xF];
  out += kHex[cp & 0xF];
}

bool MayHoldControl8(const char* p) { return kMayBeginControl(Load8(p)) != 0; }

}  // namespace

void AppendSysopChar(std::string& out, char32_t cp) {
  if (IsControl(cp)) {
    AppendEscape(out, cp);
  } else {
    AppendUtf8(out, cp);
  }
}

std::string SysopText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437)
    AppendSysopChar(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscapedControls(out, utf8);
  return out;
}

void AppendEscapedControls(std::string& out, std::string_view utf8) {
  // Nearly every text has nothing to escape: one test of the whole, one
  // append.
  if (!AnyByte(utf8, kMayBeginControl)) {
    out.append(utf8);
    return;
  }
  // Runs of bytes that stand for themselves go out in one append: only a
  // control byte, DEL and the lead byte of a C1 control need a look.
  size_t run = 0;
  for (size_t i = 0; i < utf8.size();) {
    // Eight bytes at a step while none of them needs a look.
    while (i + 8 <= utf8.size() && !MayHoldControl8(utf8.data() + i)) i += 8;
    if (i == utf8.size()) break;
    const auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte >= 0x20 && byte != 0x7F && byte != 0xC2) {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      out.append(utf8.substr(run, i - run));
      AppendEscape(out, byte);
      run = ++i;
      continue;
    }
    // A C1 control is two bytes, C2 80 to C2 9F.
    if (i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(utf8[i + 1]) < 0xA0) {
      out.append(utf8.substr(run, i - run));
      AppendEscape(out, static_cast<uint8_t>(utf8[i + 1]));
      i += 2;
      run = i;
      continue;
    }
    ++i;
  }
  out.append(utf8.substr(run));
}

}  // namespace nuvarion::board
