#include "sysop/review_queue.h"

#include <algorithm>

#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/session/logon_outcome.h"
#include "sysop/key_index.h"

namespace nuvarion::sysop {
namespace {

std::string Took(int64_t seconds) {
  if (seconds <= 0) return "unknown";
  if (seconds < 60) return std::to_string(seconds) + " s";
  const int64_t minutes = seconds / 60;
  if (minutes < 120) return std::to_string(minutes) + " min";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) +
         " min";
}

}  // namespace

bool LoadReview(board::UserBase& users, std::vector<ReviewItem>& items,
                std::string& error) {
  items.clear();
  std::vector<board::ListedApplication> all;
  if (!users.ListApplications(
          board::ApplicationState::kNone,
          [&](const board::ListedApplication& a) {
            all.push_back(a);
            return true;
          },
          error))
    return false;
  std::vector<host::UserRecord> records;
  if (!users.LoadAll(records, error)) return false;
  for (const board::ListedApplication& a : all) {
    if (a.application.state != board::ApplicationState::kPending) continue;
    ReviewItem item;
    item.name = a.record.Name();
    item.application = a.application;
    if (!users.LoadJournal(item.name, item.answers, error)) return false;
    for (const board::ListedApplication& other : all) {
      if (other.record.Name() == item.name || a.application.address.empty() ||
          other.application.address != a.application.address)
        continue;
      item.notes.push_back(
          "another application from " +
          board::EscapeControls(a.application.address) + ": " +
          board::SysopText(other.record.Name()) + " (" +
          board::ApplicationStateName(other.application.state) + ")");
    }
    for (const host::UserRecord& r : records) {
      if (board::SameName(r.Name(), item.name)) continue;
      if (NameDistance(r.Name(), item.name) <= 2)
        item.notes.push_back("a name within two letters of " +
                             board::SysopText(r.Name()) + "'s");
    }
    items.push_back(std::move(item));
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const ReviewItem& x, const ReviewItem& y) {
                     return x.application.finished < y.application.finished;
                   });
  return true;
}

std::string ReviewScreen(const std::vector<ReviewItem>& items, size_t index,
                         const std::vector<board::ValidationPreset>& presets,
                         const std::string& message) {
  std::string out = "\x1b[H\x1b[2J";
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  const ReviewItem& item = items[index];
  const board::ApplicationInfo& a = item.application;
  line("\x1b[1mApplication " + std::to_string(index + 1) + " of " +
       std::to_string(items.size()) + ": " + board::SysopText(item.name) +
       "\x1b[0m");
  line("");
  line("  Signed up  " + board::BoardTimeText(a.started) + " from " +
       (a.address.empty() ? std::string("an unknown address")
                          : board::EscapeControls(a.address)));
  line("  Finished   " + board::BoardTimeText(a.finished) + " (took " +
       Took(a.finished - a.started) + ")");
  for (const std::string& note : item.notes) line("  Note       " + note);
  line("");
  size_t width = 0;
  for (const board::JournalAnswer& j : item.answers)
    width = std::max(width, j.question.size());
  if (item.answers.empty()) line("  (no answers in the journal)");
  for (const board::JournalAnswer& j : item.answers) {
    std::string q = board::SysopText(j.question) + ":";
    q.append(width + 1 - j.question.size(), ' ');
    line("  " + q + " " + board::SysopText(j.answer));
  }
  line("");
  if (item.settled) {
    line("  \x1b[1m" + item.outcome + "\x1b[0m");
    line("");
  }
  for (size_t i = 0; i < presets.size() && i < 9; ++i) {
    const board::ValidationPreset& p = presets[i];
    line("  " + std::to_string(i + 1) + "  approve as " +
         board::SysopText(p.name) + " (level " + std::to_string(p.level) +
         (p.expires_days > 0 ? ", " + std::to_string(p.expires_days) + " days"
                             : std::string(", no expiry")) +
         ")" + (p.note.empty() ? "" : ": " + board::SysopText(p.note)));
  }
  if (presets.empty()) line("  a  approve (board.ini has no presets)");
  line("  d  deny with a reason   s  skip   n/p  next/previous   q  quit");
  if (!message.empty()) line(message);
  return out;
}

}  // namespace nuvarion::sysop
