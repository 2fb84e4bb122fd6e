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
  bool raw = false;  // exactly the module's bytes, one line per input
  // The terminal's code page, when it is given: code page 437, or UTF-8.
  // With neither, a terminal or telnet line finds it out at the start.
  bool cp437 = false;
  bool utf8 = false;
  bool telnet = false;  // the line speaks telnet
  int idle_seconds = 0;
  // A person is on the line whatever it is (a door's socket or pipe).
  bool person = false;
  // The line is a door's: whatever it is, it is the caller's and never the
  // board's own console, so Ctrl-C is a key there.
  bool door = false;
  bool plain = false;          // a plain ASCII terminal (terminal_io.h)
  int time_limit_seconds = 0;  // the whole call; 0: none. Caps the idle limit
};

std::unique_ptr<CallerIo> OpenCallerIo(const CallerLine& line);

// True when the terminal on `fd` is the board's own console: a terminal,
// and no ssh session in the environment (sshd sets SSH_CONNECTION,
// SSH_CLIENT and SSH_TTY for the programs it runs). Only there does Ctrl-C
// end a session; a caller's Ctrl-C is a key like any other.
bool IsLocalConsole(int fd);

}  // namespace nuvarion::board
