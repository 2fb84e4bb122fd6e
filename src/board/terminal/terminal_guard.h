// Holds the caller's line for one session: a terminal in raw mode, and the
// signals that end a session turned into an orderly end.
//
// While a TerminalGuard lives:
//  - a terminal given to it is in raw mode (no echo, no line editing, no
//    output processing; Ctrl-C interrupts only when asked for, on the local
//    console; Ctrl-Z and Ctrl-\ are off, so the caller cannot stop the
//    board or make it dump core), and its
//    settings are restored on destruction, at exit(), on SIGINT, SIGTERM or
//    SIGHUP, and on a crash (SIGSEGV, SIGABRT, ...; the signal then goes on
//    to whatever handled it before);
//  - SIGINT, SIGTERM and SIGHUP do not kill the process: they restore the
//    terminal and make wake_fd() readable, and signal() tells which one
//    came, so the session ends the way it does when the caller hangs up; a
//    second one of them kills the process as usual;
//  - SIGPIPE is ignored, so that writing to a closed connection fails with
//    EPIPE instead of killing the board.
// One guard at a time per process.
#pragma once

#include <string>

namespace nuvarion::board {

// The log's words for a session-ending signal: "session ended by SIGTERM".
std::string EndSignalReason(int sig);

class TerminalGuard {
 public:
  // `tty_fd`: the terminal to put into raw mode, or -1 for none (a telnet
  // connection). A descriptor that is not a terminal is left alone. With
  // `interrupt_key` Ctrl-C on that terminal sends SIGINT; without, it is a
  // byte like any other (a caller on ssh).
  explicit TerminalGuard(int tty_fd, bool interrupt_key = true);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  bool raw() const;  // the terminal is in raw mode now

  // Gives the terminal its own settings back while another program uses
  // it, and takes raw mode again afterwards.
  void Suspend();
  void Resume();

  // Readable once one of the session-ending signals has come.
  int wake_fd() const;
  // The signal that came, or 0.
  static int signal();
};

}  // namespace nuvarion::board
