// The journal of a new caller's answers (user_base.h): each answer is saved
// in the user base the moment its field is done, with the question shown
// before it, so that a caller who hangs up loses nothing they typed.
//
// JournalIo passes everything through to the caller's line. A field whose
// question the caller answered in an earlier call starts with that answer
// (CallerIo::ReadFieldStartingWith: a line a person edits only; a line of
// scripted input reads its line as always), and a yes/no question answered
// before takes that answer as its default on such a line. The module
// receives what the caller leaves in the field, as typed; its own report is
// made from those answers as always.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/terminal/forwarding_caller_io.h"
#include "board/users/user_base.h"

namespace nuvarion::board {

class JournalIo : public ForwardingCallerIo {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // `earlier`: the journal as the caller left it (LoadJournal). A save that
  // fails is logged once and the call goes on.
  JournalIo(CallerIo& io, UserBase& users, std::string name,
            std::vector<JournalAnswer> earlier, LogLine log);

  void Write(std::string_view bytes) override;
  std::string ReadField(int max_length, int mode) override;
  std::string ReadFieldStartingWith(int max_length, int mode,
                                    const std::string& start) override;
  bool AskYesNo(bool default_yes) override;

  // How many fields started with an earlier answer.
  int prefilled() const { return prefilled_; }

 private:
  // The question being asked and the earlier answer to it, if any.
  JournalAnswer Next();
  void Save(JournalAnswer answer);

  UserBase& users_;
  std::string name_;
  std::map<std::pair<std::string, int>, std::string> earlier_;
  std::map<std::string, int> asked_;  // questions asked so far, by text
  std::string line_;                  // the text shown since the last line end
  int position_ = 0;
  int prefilled_ = 0;
  bool save_failed_ = false;
  LogLine log_;
};

}  // namespace nuvarion::board
