// `nuvarion check`: reads a board's board.ini, NUVARION.INI and every
// language file NUVARION.INI names, and lists what would make the
// questionnaire go wrong, each with its file and line.
#pragma once

#include <string>
#include <vector>

#include "sysop/problems.h"

namespace nuvarion::sysop {

struct CheckReport {
  std::vector<std::string> files;  // files read, as shown, in reading order
  std::vector<Problem> problems;   // worst first
};

// False, with a one-line reason, when the board cannot be read at all: no
// board directory, a board.ini the board itself refuses, or no NUVARION.INI.
bool CheckBoardConfig(const std::string& board_dir, CheckReport& report,
                      std::string& error);

}  // namespace nuvarion::sysop
