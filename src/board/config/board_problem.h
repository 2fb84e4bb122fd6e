// One setting of board.ini the board cannot take: where it stands and why.
// `check` lists every one of them; `run` refuses to start with the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board {

struct BoardProblem {
  int line = 0;      // 1-based line of board.ini; 0 when the file as a whole
  std::string key;   // the key concerned, "" for a section header
  std::string text;  // one sentence, UTF-8, naming the key and what it takes
};

using BoardProblems = std::vector<BoardProblem>;

// A value of board.ini (code page 437) as a problem quotes it: UTF-8, and a
// value of any length cut to a few words, so the line stays one line.
std::string ProblemValue(std::string_view cp437);

}  // namespace nuvarion::board
