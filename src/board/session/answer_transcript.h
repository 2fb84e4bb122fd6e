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

#include "board/terminal/forwarding_caller_io.h"

namespace nuvarion::board {

// A question as the transcript and the journal name it: the last line shown
// before the field, without colour codes or the trailing " : ".
std::string QuestionShown(const std::string& line);

class TranscriptIo : public ForwardingCallerIo {
 public:
  explicit TranscriptIo(CallerIo& io) : ForwardingCallerIo(io) {}

  // Question and answer pairs, in the order asked; questions without the
  // host's in-band codes, answers as the module received them.
  const std::vector<std::pair<std::string, std::string>>& answers() const {
    return answers_;
  }
  // The pairs as a DOS text, one "question : answer" line each.
  std::string Text() const;

  void Write(std::string_view bytes) override;
  std::string ReadField(int max_length, int mode) override;
  // Passes through: a password is never part of the transcript.
  bool AskYesNo(bool default_yes) override;
  std::string ReadFieldStartingWith(int max_length, int mode,
                                    const std::string& start) override;

 private:
  std::string line_;  // the text shown since the last line end
  std::vector<std::pair<std::string, std::string>> answers_;
};

}  // namespace nuvarion::board
