// Translates the module's bytes (code page 437 with in-band codes) for an
// ANSI terminal. The colour scheme:
//   0x01 bright red (error texts)   0x02 bright green   0x03 bright yellow
//   0x04 bright blue                0x05 bright magenta 0x06 bright cyan
//   0x07 white (normal text)
// 0x0C clears the screen and homes the cursor, 0x08 steps back one column,
// a line end starts a new line (CR LF). Code page 437 text becomes UTF-8,
// or stays as it is for terminals that speak code page 437.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

// Appends the translation of `bytes` to `out`. 0x09 (wait for Enter) is not
// translated: the caller's I/O handles it before translating.
void TranslateForAnsi(std::string_view bytes, bool cp437_terminal,
                      std::string& out);

}  // namespace nuvarion::board
