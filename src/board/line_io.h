// The caller's I/O when standard input is not a terminal (scripts, tests,
// --raw): every input field, yes/no question and wait for Enter reads one
// line. End of input means the caller hung up.
#pragma once

#include <string>

#include "board/caller_io.h"

namespace nuvarion::board {

class LineIo : public CallerIo {
 public:
  struct Options {
    bool raw = false;         // output exactly the module's bytes
    bool cp437 = false;       // terminal speaks code page 437
    int idle_seconds = 0;     // 0: no inactivity limit
  };
  LineIo(int in_fd, int out_fd, Options options);

  void Write(std::string_view bytes) override;
  void WriteScreen(std::string_view cp437) override;
  std::string ReadField(int max_length, int mode) override;
  bool AskYesNo(bool default_yes) override;
  bool IsInteractive() const override { return false; }
  void Flush() override;

 private:
  std::string ReadLine();
  void Send(std::string_view bytes);

  int in_fd_, out_fd_;
  Options options_;
  std::string buffer_;  // read ahead, not yet consumed
  std::string pending_output_;
  bool eof_ = false;
};

// Turns a line the caller typed into an answer: UTF-8 becomes code page
// 437, anything without a printable code page 437 form is dropped, the mode
// is applied and the answer cut to `max_length` characters.
std::string CleanAnswer(std::string_view typed, int max_length, int mode);

}  // namespace nuvarion::board
