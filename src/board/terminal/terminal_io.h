// The caller's I/O on a terminal or a telnet connection: output translated
// for ANSI terminals (ansi_output.h), input read key by key in raw mode and
// edited in place (line_editor.h), yes/no as single keys.
//
// A person reads this line, so the board adds what a person needs beside
// the module's bytes: a yes/no question shows its choices with the default
// in capitals ("[Y/n] "); a screen stays until a key is pressed, paged with
// a more prompt when it is longer than the caller's screen; and a caller
// who types nothing is warned on the screen a while before the inactivity
// limit drops the line.
//
// The session ends with CallerGone when the caller hangs up (end of input,
// a closed connection), when nothing is typed for the inactivity limit, and
// when SIGINT, SIGTERM or SIGHUP arrives; the terminal is given back in its
// own settings however the session ends (terminal_guard.h).
//
// With `detect_code_page`, the first output finds out whether the terminal
// shows UTF-8 or code page 437 (code_page_probe.h) and draws for it from
// then on. Keys typed while the board waits for the cursor reports are
// kept for the first read when the reports come (taken in the code page
// found); when they do not come, they are dropped before the caller is
// asked, as they were typed before the question was on the screen.
//
// TerminalIo is the keys, fields and questions on top of its parts: the
// connection with its waits and output (terminal_line.h), the telnet side
// (telnet_line.h), the timers (call_timers.h), the code page detection
// (code_page_finder.h), the pager (pager.h) and the relay for programs run
// for the caller (program_relay.h).
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "board/terminal/caller_io.h"
#include "board/terminal/keys.h"
#include "board/terminal/line_editor.h"
#include "board/terminal/program_relay.h"
#include "board/terminal/terminal_line.h"

namespace nuvarion::board {

class TerminalIo : public CallerIo {
 public:
  struct Options {
    bool cp437 = false;   // the terminal speaks code page 437, not UTF-8
    bool telnet = false;  // the line speaks telnet
    std::chrono::milliseconds idle{0};  // inactivity limit; 0: none
    // Ctrl-C on the terminal ends the session (SIGINT): the local console
    // only, never a caller's line (ssh; telnet has no terminal here).
    bool interrupt_key = true;
    // Find out the terminal's code page at the first output; `cp437` is
    // what is assumed until then.
    bool detect_code_page = false;
    // How long the terminal has to send both cursor reports.
    std::chrono::milliseconds report_wait{1500};
    // A plain ASCII terminal: colours, screen clearing and every other
    // escape sequence (the board's and a screen file's) are left out.
    bool plain = false;
    // The whole call ends this long after the line was opened ("time limit
    // reached"), as when another board grants its door so many minutes;
    // 0: no limit.
    std::chrono::milliseconds time_limit{0};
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
  // terminal_io_waits.cpp
  std::string ReadFieldStartingWith(int max_length, int mode,
                                    const std::string& start) override;
  void PressAnyKey() override;
  std::string GoneWhileWaiting() override;
  bool IsInteractive() const override { return true; }
  int ScreenRows() const override;
  void Flush() override;
  void Suspend() override;
  void Resume() override;
  bool RelaysPrograms() const override { return options_.telnet; }
  bool CanRelayPrograms() const override { return true; }
  RelayEnd RelayProgram(int to_program, int from_program,
                        const RelayOptions& options) override;
  void WatchProgram(int program_done) override;

 private:
  // Runs the code page detection once, before the first output.
  void KnowCodePage();
  void UseCodePage(bool cp437);
  // Feeds keys to `editor` until Enter, echoing as it goes.
  std::string Edit(LineEditor& editor);
  // The next key, waiting for it as long as the inactivity limit allows.
  Key NextKey();
  // Waits for input, warning the caller once on the way, and takes it.
  void ReadMore();
  // The warning on a line of its own, then the field being edited again.
  void WarnIdle(CallTimers::TimePoint deadline);
  // The time limit's warning, with the prompt and field shown again.
  void WarnTime();
  // Takes the caller's bytes as keys.
  void TakeKeys(std::string_view in);
  // Reads what the line has now (it must be readable) into keys_.
  void TakeInput();
  // Reads what the line has sent so far without waiting (a telnet window
  // size).
  void TakeWaitingInput();
  // Shows `prompt`, waits for any key, and takes the prompt off again.
  void WaitForKey(std::string_view prompt);
  // Queues code page 437 text for the terminal in its code page.
  void SendText(std::string_view cp437);
  // Sends code page 437 text with 0x07 and 0x08 as the terminal needs it.
  void Echo(const std::string& cp437);

  Options options_;
  TerminalLine line_;
  ProgramRelay relay_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool code_page_known_;
  const LineEditor* editing_ = nullptr;  // the field being read, if any
  std::string waiting_prompt_;  // the board's prompt being answered, if any
  char last_shown_ = 0;         // the module's last character shown
};

}  // namespace nuvarion::board
