// The demo board that `nuvarion init DIR` lays out.
#pragma once

#include <string>

namespace nuvarion::board {

// Writes a complete working board into `dir` (created when missing; files
// already there are left alone unless `overwrite`). False with a reason.
bool LayOutDemoBoard(const std::string& dir, std::string& error);

}  // namespace nuvarion::board
