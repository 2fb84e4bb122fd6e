// One caller's session on the board: open the board and take a node, open
// the caller's line, find or make the caller's record, run the module,
// settle what the run left and save the record (session_steps.h).
#pragma once

#include <string>

#include "host/records.h"

namespace nuvarion::session {

struct SessionOptions {
  std::string board_dir;
  std::string user;
  int node = 1;  // 0: the lowest free node
  std::string language;
  bool language_given = false;
  host::DateRecord today;
  bool today_given = false;
  bool raw = false;
  bool fast = false;
  bool send_files = true;  // false: downloads are offered and logged only
  // The terminal's code page; with neither, an interactive line finds it
  // out at the start of the session.
  bool cp437 = false;
  bool utf8 = false;
  bool telnet = false;
  bool logon = false;
  // Run as another board's door (door_command.cpp): a person is on the
  // line, which is `line_fd` when it is not standard input and output.
  bool door = false;
  int line_fd = -1;
  bool plain = false;          // a plain ASCII terminal
  int time_limit_seconds = 0;  // what the host grants the call; 0: none
  int new_level = 10;          // the level of a record made for the caller
};

// Runs the session. 0 when the module ran (whatever its path) or the caller
// was let go at logon; 2 with a one-line reason in `error` when the board
// itself cannot start.
int RunSession(const SessionOptions& options, std::string& error);

}  // namespace nuvarion::session
