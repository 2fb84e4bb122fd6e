// Runs another program for the caller (a companion module, the ZMODEM
// sender) and waits for it. Never through a shell: the words are the
// program's argument vector.
#pragma once

#include <string>
#include <vector>

#include "board/terminal/caller_io.h"

namespace nuvarion::board {

enum class ProgramStreams {
  kCaller,  // the caller's line: inherited, or relayed where the line
            // speaks a protocol of its own (telnet)
  kNull,    // /dev/null: raw mode carries only the module's own bytes
};

struct ProgramResult {
  int start_error = 0;  // errno of a failed pipe, fork or open of /dev/null;
                        // 0 when it started
  int exec_error = 0;   // errno of a failed exec; 0 when the program ran
  int status = 0;       // the wait status, when it ran
  // The caller's side did not answer within RelayOptions::answer_within:
  // the program's group was ended then (status tells how it went).
  bool unanswered = false;
};

// Runs `argv` (argv[0] a path, or with `search_path` a name looked up on
// PATH). The board's own files are closed in the child, and the program
// starts with every signal at its default and none blocked; the caller's
// terminal is handed over (Suspend/Resume) for kCaller; SIGINT and SIGQUIT
// belong to the program while it runs, as with system().
//
// The program leads a process group of its own (the terminal's foreground
// group while it runs on the caller's terminal). The caller's line is
// watched while it runs (CallerIo::WatchProgram, RelayProgram): when the
// caller hangs up, or a session-ending signal comes, the whole group gets
// SIGHUP and, a second later, SIGKILL; once the program is reaped,
// CallerGone is passed on, so the board ends the run as on a lost carrier.
//
// `environment` ("NAME=value" entries) is added to the board's own
// environment for the program, replacing a variable of the same name.
// With `relay` (kCaller only), the program is relayed on every line that
// can relay (CallerIo::CanRelayPrograms), a terminal included, which stays
// in the board's raw mode; when the caller's side does not answer in time,
// the program's group is ended as at a hang-up and `unanswered` set.
ProgramResult RunForCaller(CallerIo& io, const std::vector<std::string>& argv,
                           bool search_path, ProgramStreams streams,
                           const std::vector<std::string>& environment = {},
                           const RelayOptions* relay = nullptr);

}  // namespace nuvarion::board
