// The demo board that `nuvarion init DIR` lays out.
#pragma once

#include <string>

namespace nuvarion::board {

// Writes a complete working board into `dir` (created when missing; files
// already there are left alone unless `overwrite`). False with a reason.
bool LayOutDemoBoard(const std::string& dir, std::string& error);

// The sysop the demo names when none is given.
inline constexpr char kDemoSysop[] = "Alex Sysop";

// The same, with `sysop` as the sysop's name wherever the board needs it
// (board.ini's SysopName, the questionnaire's MSGTO in every language). A
// name that does not fit board.ini's SysopName is refused with a reason.
bool LayOutDemoBoard(const std::string& dir, const std::string& sysop,
                     std::string& error);

}  // namespace nuvarion::board
