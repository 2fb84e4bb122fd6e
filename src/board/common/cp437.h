// Code page 437, the character set of the module's texts, and UTF-8: the
// board's one table between code page 437 and Unicode. UTF-8 itself is
// decoded by utf8.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/common/utf8.h"  // AppendUtf8, for those that convert

namespace nuvarion::board {

// The Unicode code point of a code page 437 byte. Bytes 0x00 to 0x1F and 0x7F
// map to themselves (they are control codes in the board's texts).
char32_t Cp437ToUnicode(uint8_t byte);

// Translates code page 437 bytes to UTF-8; control bytes pass unchanged.
std::string Cp437ToUtf8(std::string_view cp437);

// The code page 437 byte for a code point, or 0 when it has none (control
// code points below 0x20 and 0x7F have none either: they are never text).
uint8_t UnicodeToCp437(char32_t code_point);

// Translates UTF-8 text to code page 437. False when the text is not valid
// UTF-8, holds a control character or a character without a code page 437
// form; `out` is then unspecified.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

}  // namespace nuvarion::board
