// The sysop's side of the user base: the listing and the changes to one
// caller (user_base.h).
#include <cstring>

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

}  // namespace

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
                                  UserRecord& before, std::string& reason) {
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
      write = db_.Prepare("UPDATE users SET record = ?2 WHERE id = ?1", why);
      if (write.is_prepared()) write.BindBlob(2, after.data(), after.size());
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
