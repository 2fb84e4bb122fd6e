// The sysop's side of the user base: the listing and the changes to one
// caller (user_base.h).
#include <cstring>
#include <iterator>

#include "board/users/user_base.h"
#include "board/users/user_base_rows.h"
#include "board/users/write_turn.h"

namespace nuvarion::board {
namespace {

using host::UserRecord;

constexpr char kFirstCallIndex[] = "users_by_first_call";

constexpr char kListAll[] =
    "SELECT record, first_call, questionnaire_finished FROM users "
    "ORDER BY first_call, id";
// Callers whose first call is not known (NULL) are before every day.
constexpr char kListSince[] =
    "SELECT record, first_call, questionnaire_finished FROM users "
    "WHERE first_call >= ?1 ORDER BY first_call, id";

// Where each known field of the record starts, in order; a field ends where
// the next one starts. The bytes between two known fields (unknown to the
// board) go as one run. The expiry's day, month, year and level change
// together (`user set --expires`, the expiry mended at a session's end).
constexpr size_t kFieldStarts[] = {
    0,
    UserRecord::kNameOffset,
    UserRecord::kNameOffset + UserRecord::kNameWidth,
    UserRecord::kLevelOffset,
    UserRecord::kLevelOffset + 2,
    UserRecord::kCountryOffset + UserRecord::kCountryWidth,
    UserRecord::kStateOffset + UserRecord::kStateWidth,
    UserRecord::kCityOffset + UserRecord::kCityWidth,
    UserRecord::kCompanyOffset + UserRecord::kCompanyWidth,
    UserRecord::kAddress1Offset + UserRecord::kAddress1Width,
    UserRecord::kAddress2Offset + UserRecord::kAddress2Width,
    UserRecord::kAddress3Offset + UserRecord::kAddress3Width,
    UserRecord::kCommentOffset + UserRecord::kCommentWidth,
    UserRecord::kVoicePhoneOffset,
    UserRecord::kDataPhoneOffset,
    UserRecord::kFaxPhoneOffset,
    UserRecord::kFaxPhoneOffset + UserRecord::kPhoneWidth,
    UserRecord::kDateFormatOffset,
    UserRecord::kDateFormatOffset + 1,
    UserRecord::kLanguageOffset,
    UserRecord::kLanguageOffset + UserRecord::kLanguageWidth,
    UserRecord::kExpDayOffset,
    UserRecord::kExpLevelOffset + 2,
    UserRecord::kFirstCallOffset,
    UserRecord::kLastCallOffset,
    UserRecord::kCallsOffset,
    UserRecord::kCallsOffset + 4,
    UserRecord::kYearFormatOffset,
    UserRecord::kYearFormatOffset + 1,
    UserRecord::kSize,
};

}  // namespace

UserRecord MergeChanges(const UserRecord& read, const UserRecord& mine,
                        const UserRecord& stored) {
  UserRecord merged = stored;
  for (size_t i = 0; i + 1 < std::size(kFieldStarts); ++i) {
    const size_t at = kFieldStarts[i];
    const size_t width = kFieldStarts[i + 1] - at;
    if (width == 0 ||
        std::memcmp(read.data() + at, mine.data() + at, width) == 0)
      continue;
    std::memcpy(merged.data() + at, mine.data() + at, width);
  }
  return merged;
}

ChangeOutcome UserBase::SaveChanges(const UserRecord& read,
                                    const UserRecord& mine, bool finished,
                                    std::string& error) {
  UserRecord was;
  const std::function<void(UserRecord&)> edit = [&](UserRecord& stored) {
    const UserRecord merged = MergeChanges(read, mine, stored);
    stored = merged;
  };
  return ChangeRow(mine.Name(), nullptr, &edit, was, error, true, finished);
}

// Bases made before the listing existed have no index on the first call; the
// first listing makes it (once, under the write lock), so that every listing
// reads the rows in order instead of sorting them all first.
bool UserBase::EnsureFirstCallIndex(std::string& error) const {
  std::string why;
  {
    Statement there = db_.Prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", why);
    if (!there.is_prepared()) {
      error = "cannot read " + path_ + ": " + why;
      return false;
    }
    there.Bind(1, kFirstCallIndex);
    const int rc = there.Step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
    }
  }
  if (!db_.Execute((std::string("CREATE INDEX IF NOT EXISTS ") +
                    kFirstCallIndex + " ON users (first_call)")
                       .c_str(),
                   why)) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  return true;
}

bool UserBase::List(int64_t since,
                    const std::function<bool(const ListedCaller&)>& sink,
                    std::string& error) const {
  if (!Open(error) || (!read_only_ && !EnsureFirstCallIndex(error)))
    return false;
  std::string why;
  Statement rows = db_.Prepare(since != 0 ? kListSince : kListAll, why);
  if (!rows.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  if (since != 0) rows.Bind(1, since);
  ListedCaller caller;
  for (;;) {
    const int rc = rows.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
    }
    if (!RecordOfColumn(rows, 0, caller.record)) {
      error = "cannot read " + path_ + ": a record that is not 1024 bytes";
      return false;
    }
    caller.first_call = sqlite3_column_int64(rows.get(), 1);
    caller.finished = sqlite3_column_type(rows.get(), 2) != SQLITE_NULL &&
                      sqlite3_column_int64(rows.get(), 2) != 0;
    if (!sink(caller)) return true;
  }
}

ChangeOutcome UserBase::Change(std::string_view name, const Check& check,
                               const std::function<void(UserRecord&)>& edit,
                               UserRecord& before, std::string& reason) {
  return ChangeRow(name, check, &edit, before, reason);
}

ChangeOutcome UserBase::Remove(std::string_view name, const Check& check,
                               UserRecord& removed, std::string& reason) {
  return ChangeRow(name, check, nullptr, removed, reason);
}

ChangeOutcome UserBase::ChangeRow(std::string_view name, const Check& check,
                                  const std::function<void(UserRecord&)>* edit,
                                  UserRecord& before, std::string& reason,
                                  bool calls, bool finished) {
  if (!Open(reason)) return ChangeOutcome::kFailed;
  const WriteTurn turn(dir_, busy_timeout_);
  if (!turn.held()) {
    reason = "cannot write " + path_ + ": " + turn.error();
    return ChangeOutcome::kFailed;
  }
  std::string why;
  // The write lock from the start: the record read is the one replaced.
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    reason = "cannot write " + path_ + ": " + why;
    return ChangeOutcome::kFailed;
  }
  auto give_up = [&](ChangeOutcome outcome) {
    std::string ignored;
    db_.Execute("ROLLBACK", ignored);
    return outcome;
  };
  int64_t id = 0;
  {
    Statement find =
        db_.Prepare("SELECT id, record FROM users WHERE folded_name = ?1", why);
    if (!find.is_prepared()) {
      reason = "cannot read " + path_ + ": " + why;
      return give_up(ChangeOutcome::kFailed);
    }
    find.Bind(1, FoldName(name));
    const int rc = find.Step();
    if (rc == SQLITE_DONE) return give_up(ChangeOutcome::kNoSuchUser);
    if (rc != SQLITE_ROW) {
      reason = "cannot read " + path_ + ": " + db_.LastError();
      return give_up(ChangeOutcome::kFailed);
    }
    if (!RecordOfColumn(find, 1, before)) {
      reason = "cannot read " + path_ + ": the record of " + std::string(name) +
               " is not 1024 bytes";
      return give_up(ChangeOutcome::kFailed);
    }
    id = sqlite3_column_int64(find.get(), 0);
  }
  reason = check ? check(before) : std::string();
  if (!reason.empty()) return give_up(ChangeOutcome::kRefused);
  {
    Statement write;
    if (edit != nullptr) {
      UserRecord after = before;
      (*edit)(after);
      // The call columns follow the record's, as a session's save keeps them.
      write = db_.Prepare(
          !calls ? "UPDATE users SET record = ?2 WHERE id = ?1"
          : finished
              ? "UPDATE users SET record = ?2, first_call = ?3, "
                "last_call = ?4, questionnaire_finished = 1 WHERE id = ?1"
              : "UPDATE users SET record = ?2, first_call = ?3, "
                "last_call = ?4 WHERE id = ?1",
          why);
      if (write.is_prepared()) {
        write.BindBlob(2, after.data(), after.size());
        if (calls) {
          const uint32_t first = after.Long(UserRecord::kFirstCallOffset);
          const uint32_t last = after.Long(UserRecord::kLastCallOffset);
          if (first != 0)
            write.Bind(3, int64_t{first});
          else
            write.BindNull(3);
          if (last != 0)
            write.Bind(4, int64_t{last});
          else
            write.BindNull(4);
        }
      }
    } else {
      write = db_.Prepare("DELETE FROM users WHERE id = ?1", why);
    }
    if (!write.is_prepared()) {
      reason = "cannot write " + path_ + ": " + why;
      return give_up(ChangeOutcome::kFailed);
    }
    write.Bind(1, id);
    if (write.Step() != SQLITE_DONE) {
      reason = "cannot write " + path_ + ": " + db_.LastError();
      return give_up(ChangeOutcome::kFailed);
    }
  }
  // A caller removed takes the journal of their answers along.
  if (edit == nullptr) {
    Statement journal =
        db_.Prepare("DELETE FROM application_answers WHERE user_id = ?1", why);
    if (!journal.is_prepared() || journal.Bind(1, id).Step() != SQLITE_DONE) {
      reason = "cannot write " + path_ + ": " + db_.LastError();
      return give_up(ChangeOutcome::kFailed);
    }
  }
  if (!db_.Execute("COMMIT", why)) {
    reason = "cannot write " + path_ + ": " + why;
    return give_up(ChangeOutcome::kFailed);
  }
  return ChangeOutcome::kDone;
}

}  // namespace nuvarion::board
