// The caller's I/O when standard input is not a terminal (scripts, tests,
// --raw): every input field, yes/no question and wait for Enter reads one
// line. End of input means the caller hung up.
//
// A line is taken in as it arrives, never held whole: its bytes go straight
// into the key decoder and the field's editor, so what lies past the
// field's length is dropped while reading, and a line of any length costs
// one read's worth of memory and time in step with its length.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "board/terminal/caller_io.h"
#include "board/terminal/terminal_guard.h"

namespace nuvarion::board {

class LineIo : public CallerIo {
 public:
  struct Options {
    bool raw = false;      // output exactly the module's bytes
    bool cp437 = false;    // terminal speaks code page 437
    int idle_seconds = 0;  // 0: no inactivity limit
  };
  LineIo(int in_fd, int out_fd, Options options);
  ~LineIo() override;

  // From now on SIGINT, SIGTERM and SIGHUP end the session as a hang-up
  // does (terminal_guard.h) instead of killing the process.
  void EndOnSignals();

  void Write(std::string_view bytes) override;
  void WriteScreen(std::string_view cp437) override;
  std::string ReadField(int max_length, int mode) override;
  // The line is never echoed by the board; on a terminal (--raw) the
  // terminal's own echo is off while it is read.
  std::string ReadSecret(int max_length) override;
  bool AskYesNo(bool default_yes) override;
  std::string GoneWhileWaiting() override;
  bool IsInteractive() const override { return false; }
  void Flush() override;

 private:
  // Hands the next line's bytes, its line end left out, to `sink` in
  // pieces. Throws CallerGone when input ends before the line begins.
  void ReadLine(const std::function<void(std::string_view)>& sink);
  // Reads once into the empty buffer, waiting as the inactivity limit and
  // the signals allow; sets eof_ at the end of input.
  void Fill();
  void Send(std::string_view bytes);

  int in_fd_, out_fd_;
  Options options_;
  std::unique_ptr<TerminalGuard> guard_;
  std::string buffer_;  // one read, consumed from `pos_` on
  size_t pos_ = 0;
  std::string pending_output_;
  bool eof_ = false;
  bool connection_ = false;  // standard input is a socket: a caller's line
  std::chrono::steady_clock::time_point last_input_;  // set on opening
};

// Turns a line the caller typed into an answer by the terminal's own rules:
// the bytes become keys (keys.h: UTF-8, or code page 437 when `cp437`, to
// code page 437; escape sequences and control bytes taken out) and the keys
// edit the field (line_editor.h: the mode, `max_length` characters, the
// editing keys), so a line gives the answer typing it on a terminal gives.
std::string CleanAnswer(std::string_view typed, int max_length, int mode,
                        bool cp437 = false);

// A yes/no answer by the same keys: the first Y or N (either case) decides,
// other keys are passed over as the terminal passes over them; none gives
// `default_yes`.
bool YesNoAnswer(std::string_view typed, bool default_yes, bool cp437 = false);

}  // namespace nuvarion::board
