// The caller's connection under a TerminalIo: the two descriptors, the
// terminal's raw mode and the session-ending signals (terminal_guard.h),
// the telnet side (telnet_line.h), the call's timers (call_timers.h), the
// output not yet written, and every wait on the line.
//
// Contract: the descriptors stay open and owned by whoever gave them. Each
// wait ends with CallerGone (after which gone() is true) on a
// session-ending signal, when the call's time is up, and when the line
// breaks; output goes out in order, telnet-escaped on telnet and without
// escape sequences on a plain terminal. Waits go through
// platform::CurrentEnv().Poll() and read the time through its Monotonic(),
// so that a test can run them on an Env with a fake clock. On destruction
// the terminal gets its normal colours back, without waiting for a line that
// does not take them, unless the caller is already gone.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "board/terminal/call_timers.h"
#include "board/terminal/caller_io.h"
#include "board/terminal/telnet_line.h"
#include "board/terminal/terminal_guard.h"

namespace nuvarion::board {

class TerminalLine {
 public:
  using TimePoint = CallTimers::TimePoint;

  struct Options {
    bool telnet = false;
    bool interrupt_key = true;  // see TerminalIo::Options
    bool plain = false;         // no escape sequences go out
    std::chrono::milliseconds idle{0};
    std::chrono::milliseconds time_limit{0};
  };
  // A terminal on `in_fd` is put into raw mode (not for telnet); for telnet
  // the opening negotiation is queued at once.
  TerminalLine(int in_fd, int out_fd, const Options& options);
  ~TerminalLine();
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;

  int in_fd() const { return in_fd_; }
  TerminalGuard& guard() { return guard_; }
  TelnetLine& telnet() { return telnet_; }
  CallTimers& timers() { return timers_; }
  bool plain() const { return plain_; }

  // Ends the session: gone() from now on, and CallerGone with `reason`.
  [[noreturn]] void Gone(std::string reason);
  // Ends the session when a session-ending signal came.
  void CheckSignal();
  // Ends the session when the call's time is up.
  void CheckTimeLimit();

  // Queues bytes meant for the terminal; they go out before the next wait
  // for input, or when enough collected.
  void Send(std::string_view bytes);
  // Writes what is queued.
  void Flush();
  // Writes `bytes` now, as they are (after what Flush wrote).
  void SendRaw(std::string_view bytes);
  // Whether a beep may go out: one per burst of input is enough.
  bool TakeBeep();

  // Waits until `fd` is ready for `events`: true, or false at `deadline`.
  bool WaitUntil(int fd, short events, TimePoint deadline);
  // The same, ending the session at `deadline` for inactivity.
  void Wait(int fd, short events, TimePoint deadline);
  // Input is there to be read now.
  bool InputWaiting();
  // What the line has now (it must be readable), telnet commands taken out
  // and answered. Ends the session at the line's end. The idle clock stays:
  // only the reader knows whether the bytes hold a key (IsFieldKey).
  std::string ReadInput();

  // The caller's screen height: the telnet window size, or the terminal's;
  // 24 when neither tells.
  int ScreenRows() const;

 private:
  // `bytes` without escape sequences, for a plain terminal; a sequence
  // split between two calls is still taken out whole.
  std::string WithoutEscapes(std::string_view bytes);
  // One poll of `fd` and the signal pipe, at most until `until`; the
  // number poll() returned, with `ready` set from `fd`'s events.
  int PollOnce(int fd, short events, TimePoint until, bool& ready);

  int in_fd_, out_fd_;
  bool plain_;
  TerminalGuard guard_;
  TelnetLine telnet_;
  CallTimers timers_;
  std::string pending_;  // output not yet written
  bool gone_ = false;
  bool said_time_up_ = false;  // the time-up goodbye went out
  bool beeped_ = false;        // a beep went out since the last read
  int escape_state_ = 0;       // plain terminals: where in an escape sequence
};

}  // namespace nuvarion::board
