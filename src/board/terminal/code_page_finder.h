// Finds out, at the first output, whether the caller's terminal shows UTF-8
// or code page 437 (the measurement and the question are code_page_probe.h):
// it sends the probe, reads the cursor reports for a while, and asks the
// caller when they do not come.
//
// Contract: Find() runs the dialogue once on `line` and returns the code
// page with the caller's keys that came with it: keys typed while the board
// waited for the reports are kept when the reports came; when they did not,
// only what the caller typed after answering the question is kept, as the
// rest was typed before the question was on the screen. The reports are
// read here, before any key decoder sees the bytes: it would skip them as
// escape sequences. Throws CallerGone as the line's waits do.
#pragma once

#include <chrono>
#include <string>

#include "board/terminal/terminal_line.h"

namespace nuvarion::board {

class CodePageFinder {
 public:
  struct Found {
    bool cp437 = false;
    std::string typed;  // the caller's bytes to take as keys
  };

  // `report_wait`: how long the terminal has to send both reports.
  CodePageFinder(TerminalLine& line, std::chrono::milliseconds report_wait)
      : line_(line), report_wait_(report_wait) {}

  Found Find();

 private:
  // Asks the caller which encoding shows right, waiting as the inactivity
  // limit allows; `typed` is replaced by the caller's bytes after the
  // answer.
  bool Ask(std::string& typed);

  TerminalLine& line_;
  std::chrono::milliseconds report_wait_;
};

}  // namespace nuvarion::board
