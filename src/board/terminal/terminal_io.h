// The caller's I/O on a terminal or a telnet connection: output translated
// for ANSI terminals (ansi_output.h), input read key by key in raw mode and
// edited in place (line_editor.h), yes/no as single keys.
//
// The session ends with CallerGone when the caller hangs up (end of input,
// a closed connection), when nothing is typed for the inactivity limit, and
// when SIGINT, SIGTERM or SIGHUP arrives; the terminal is given back in its
// own settings however the session ends (terminal_guard.h).
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "board/terminal/caller_io.h"
#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"
#include "board/terminal/telnet.h"
#include "board/terminal/terminal_guard.h"

namespace nuvarion::board {

class TerminalIo : public CallerIo {
 public:
  struct Options {
    bool cp437 = false;   // the terminal speaks code page 437, not UTF-8
    bool telnet = false;  // the line speaks telnet
    std::chrono::milliseconds idle{0};  // inactivity limit; 0: none
  };
  // `in_fd` and `out_fd` stay open and owned by the caller. A terminal on
  // `in_fd` is put into raw mode (not for telnet); for telnet the opening
  // negotiation is sent at once.
  TerminalIo(int in_fd, int out_fd, Options options);
  ~TerminalIo() override;

  void Write(std::string_view bytes) override;
  void WriteScreen(std::string_view cp437) override;
  std::string ReadField(int max_length, int mode) override;
  std::string ReadSecret(int max_length) override;
  bool AskYesNo(bool default_yes) override;
  std::string GoneWhileWaiting() override;
  bool IsInteractive() const override { return true; }
  void Flush() override;
  void Suspend() override;
  void Resume() override;
  bool RelaysPrograms() const override { return options_.telnet; }
  void RelayProgram(int to_program, int from_program) override;
  void WatchProgram(int program_done) override;

 private:
  // Feeds keys to `editor` until Enter, echoing as it goes.
  std::string Edit(LineEditor& editor);
  // The next key, waiting for it as long as the inactivity limit allows.
  Key NextKey();
  void ReadMore();
  // Reads what the line has now (it must be readable) into keys_; throws
  // CallerGone at its end.
  void TakeInput();
  // Waits until `fd` is ready for `events`; throws CallerGone on a signal
  // or at `deadline` (none: Clock::time_point::max()).
  using Clock = std::chrono::steady_clock;
  void Wait(int fd, short events, Clock::time_point deadline);
  // The inactivity limit counted from `from`; max() when there is none.
  Clock::time_point IdleDeadline(Clock::time_point from) const;
  // Queues bytes meant for the terminal (telnet-escaped when needed);
  // they go out before the next wait for input, or when enough collected.
  void Send(std::string_view bytes);
  void SendRaw(std::string_view bytes);
  // Sends code page 437 text with 0x07 and 0x08 as the terminal needs it.
  void Echo(const std::string& cp437);
  [[noreturn]] void Gone(std::string reason);

  int in_fd_, out_fd_;
  Options options_;
  TerminalGuard guard_;
  TelnetDecoder telnet_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::string pending_;  // output not yet written
  bool gone_ = false;
  bool beeped_ = false;  // a beep went out since the last read
  // The inactivity limit counts from here: the start of a wait for the
  // caller, or the last byte the caller typed. Telnet commands (NOP, AYT,
  // negotiations) are the caller's software, not the caller: they do not
  // move it.
  Clock::time_point idle_from_;
};

}  // namespace nuvarion::board
