// Chooses the caller's I/O for a session: the terminal I/O when a person is
// on the line (standard input is a terminal, or the line speaks telnet),
// line I/O for scripts, pipes and --raw.
#pragma once

#include <memory>

#include "board/terminal/caller_io.h"

namespace nuvarion::board {

struct CallerLine {
  int in_fd = 0;
  int out_fd = 1;
  bool raw = false;     // exactly the module's bytes, one line per input
  bool cp437 = false;   // the terminal speaks code page 437
  bool telnet = false;  // the line speaks telnet
  int idle_seconds = 0;
  // A person is on the line whatever it is (a door's socket or pipe).
  bool person = false;
  bool plain = false;          // a plain ASCII terminal (terminal_io.h)
  int time_limit_seconds = 0;  // the whole call; 0: none. Caps the idle limit
};

std::unique_ptr<CallerIo> OpenCallerIo(const CallerLine& line);

}  // namespace nuvarion::board
