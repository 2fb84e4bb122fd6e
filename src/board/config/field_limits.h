// Settings that fit: the board hands the questionnaire its configuration in
// fixed-size record fields, and the questionnaire composes fixed-size paths
// from the board directory and the PEX directory. A setting that would be cut
// there is refused, never cut without a word.
//
// The paths the questionnaire composes, and why two rules cover them all:
//   board directory + "NUVARION" (INI base, then ".INI")   127 characters
//   board directory + "AKA.PRO", "LIMITS.PRO"               127
//   board directory + "node<N>/" + "NUVARION.TMP", "MSGTMP"  127
//   board directory + "userdoes.<N>"                        80
//   PexDir field + "\DIALCHEK.PEX"                          127
// A board directory of at most kBoardDirMax characters and a PexDir that fits
// its field keep every one of them whole (checked at compile time in the
// .cpp). The text directory is never part of such a path: screens are found
// by the board, in paths of any length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board/config/board_config.h"

namespace nuvarion::board {

inline constexpr size_t kBoardDirMax = 64;

struct FitProblem {
  std::string key;   // the board.ini key, or "" for the board directory
  std::string text;  // one line naming the key and its limit
};

// Everything of `config` that the record or a composed path cannot hold
// whole, in board.ini order of keys. Empty when all fits.
std::vector<FitProblem> ConfigFitProblems(const BoardConfig& config);

}  // namespace nuvarion::board
