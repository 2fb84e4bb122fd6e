#include "board/session/answer_journal.h"

#include "board/session/answer_transcript.h"

namespace nuvarion::board {

JournalIo::JournalIo(CallerIo& io, UserBase& users, std::string name,
                     std::vector<JournalAnswer> earlier, LogLine log)
    : ForwardingCallerIo(io),
      users_(users),
      name_(std::move(name)),
      log_(std::move(log)) {
  for (JournalAnswer& a : earlier)
    earlier_[{std::move(a.question), a.occurrence}] = std::move(a.answer);
}

void JournalIo::Write(std::string_view bytes) {
  const size_t nl = bytes.rfind('\n');
  if (nl == std::string_view::npos) {
    line_.append(bytes);
  } else {
    line_.assign(bytes.substr(nl + 1));
  }
  if (line_.size() > 512) line_.erase(0, line_.size() - 512);
  io_.Write(bytes);
}

JournalAnswer JournalIo::Next() {
  JournalAnswer next;
  next.question = QuestionShown(line_);
  next.occurrence = asked_[next.question]++;
  line_.clear();
  if (const auto it = earlier_.find({next.question, next.occurrence});
      it != earlier_.end())
    next.answer = it->second;
  return next;
}

void JournalIo::Save(JournalAnswer answer) {
  std::string error;
  if (users_.SaveJournalAnswer(name_, answer, position_++, error) ||
      save_failed_)
    return;
  save_failed_ = true;
  if (log_)
    log_("board: cannot journal the answers of " + name_ + ": " + error);
}

std::string JournalIo::ReadField(int max_length, int mode) {
  JournalAnswer asked = Next();
  if (!asked.answer.empty()) ++prefilled_;
  asked.answer = asked.answer.empty() ? io_.ReadField(max_length, mode)
                                      : io_.ReadFieldStartingWith(
                                            max_length, mode, asked.answer);
  Save(asked);
  return asked.answer;
}

std::string JournalIo::ReadFieldStartingWith(int max_length, int mode,
                                             const std::string& start) {
  JournalAnswer asked = Next();
  asked.answer = io_.ReadFieldStartingWith(max_length, mode, start);
  Save(asked);
  return asked.answer;
}

bool JournalIo::AskYesNo(bool default_yes) {
  JournalAnswer asked = Next();
  // A script's empty line means the module's default, as it always has.
  if (io_.IsInteractive() && (asked.answer == "Yes" || asked.answer == "No"))
    default_yes = asked.answer == "Yes";
  const bool yes = io_.AskYesNo(default_yes);
  asked.answer = yes ? "Yes" : "No";
  Save(asked);
  return yes;
}

}  // namespace nuvarion::board
