// Text for the sysop: the log and the commands' output are UTF-8, and no
// byte from a record, an answer or a message base may drive the sysop's
// terminal. Control characters (U+0000 to U+001F, U+007F and the C1 range
// U+0080 to U+009F) are written as \xNN, two lower-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

// Appends one character as the sysop sees it: a control character as \xNN,
// anything else as UTF-8.
void AppendSysopChar(std::string& out, char32_t code_point);

// Code page 437 text (the module's, a caller's, a record's) as UTF-8 for the
// sysop, control bytes escaped. Built on the board's one code page 437 table.
std::string SysopText(std::string_view cp437);

// Text that is UTF-8 already, its control bytes escaped; everything else is
// kept byte for byte.
std::string EscapeControls(std::string_view utf8);
// The same, appended to `out`.
void AppendEscapedControls(std::string& out, std::string_view utf8);

}  // namespace nuvarion::board
