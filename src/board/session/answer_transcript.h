// A record of what the caller answered in this session, kept by the board
// beside the module's own report: when every file the report should have
// reached is unwritable, this is where the answers still are.
//
// TranscriptIo passes everything through to the caller's real I/O and notes
// each answer with the last line shown before it (its question).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/terminal/caller_io.h"

namespace nuvarion::board {

// A question as the transcript and the journal name it: the last line shown
// before the field, without colour codes or the trailing " : ".
std::string QuestionShown(const std::string& line);

class TranscriptIo : public CallerIo {
 public:
  explicit TranscriptIo(CallerIo& io) : io_(io) {}

  // Question and answer pairs, in the order asked; questions without the
  // host's in-band codes, answers as the module received them.
  const std::vector<std::pair<std::string, std::string>>& answers() const {
    return answers_;
  }
  // The pairs as a DOS text, one "question : answer" line each.
  std::string Text() const;

  void Write(std::string_view bytes) override;
  void WriteScreen(std::string_view cp437) override { io_.WriteScreen(cp437); }
  std::string ReadField(int max_length, int mode) override;
  // Passes through: a password is never part of the transcript.
  std::string ReadSecret(int max_length) override {
    return io_.ReadSecret(max_length);
  }
  bool AskYesNo(bool default_yes) override;
  std::string ReadFieldStartingWith(int max_length, int mode,
                                    const std::string& start) override;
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

 private:
  CallerIo& io_;
  std::string line_;  // the text shown since the last line end
  std::vector<std::pair<std::string, std::string>> answers_;
};

}  // namespace nuvarion::board
