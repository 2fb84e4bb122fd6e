// A CallerIo that passes every call on to another: the base of the board's
// decorators of the caller's line (the answer transcript, the journal), so
// that each overrides only what it adds and a call added to CallerIo is
// passed on in one place instead of falling back to CallerIo's default.
#pragma once

#include <string>
#include <string_view>

#include "board/terminal/caller_io.h"

namespace nuvarion::board {

class ForwardingCallerIo : public CallerIo {
 public:
  explicit ForwardingCallerIo(CallerIo& io) : io_(io) {}

  void Write(std::string_view bytes) override { io_.Write(bytes); }
  void WriteScreen(std::string_view cp437) override { io_.WriteScreen(cp437); }
  std::string ReadField(int max_length, int mode) override {
    return io_.ReadField(max_length, mode);
  }
  std::string ReadSecret(int max_length) override {
    return io_.ReadSecret(max_length);
  }
  bool AskYesNo(bool default_yes) override { return io_.AskYesNo(default_yes); }
  std::string ReadFieldStartingWith(int max_length, int mode,
                                    const std::string& start) override {
    return io_.ReadFieldStartingWith(max_length, mode, start);
  }
  void PressAnyKey() override { io_.PressAnyKey(); }
  std::string GoneWhileWaiting() override { return io_.GoneWhileWaiting(); }
  bool IsInteractive() const override { return io_.IsInteractive(); }
  int ScreenRows() const override { return io_.ScreenRows(); }
  void Flush() override { io_.Flush(); }
  void Suspend() override { io_.Suspend(); }
  void Resume() override { io_.Resume(); }
  bool RelaysPrograms() const override { return io_.RelaysPrograms(); }
  bool CanRelayPrograms() const override { return io_.CanRelayPrograms(); }
  RelayEnd RelayProgram(int to_program, int from_program,
                        const RelayOptions& options) override {
    return io_.RelayProgram(to_program, from_program, options);
  }
  void WatchProgram(int program_done) override {
    io_.WatchProgram(program_done);
  }

 protected:
  CallerIo& io_;
};

}  // namespace nuvarion::board
