// Wrong passwords, counted in the user base (user_base.h): every node and
// every new connection sees the count the others left, so hanging up and
// calling again does not start the count afresh.
#include "board/users/user_base.h"

namespace nuvarion::board {

bool UserBase::FindWrongPasswords(const std::string& key, WrongPasswords& out,
                                  std::string& error) const {
  out = WrongPasswords();
  if (!Open(error)) return false;
  std::string why;
  Statement find = db_.Prepare(
      "SELECT failures, locked_until FROM logon_failures WHERE key = ?1", why);
  if (!find.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  find.Bind(1, key);
  switch (find.Step()) {
    case SQLITE_DONE:
      return true;
    case SQLITE_ROW:
      out.failures = sqlite3_column_int(find.get(), 0);
      out.locked_until = sqlite3_column_int64(find.get(), 1);
      return true;
    default:
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
  }
}

bool UserBase::NoteWrongPassword(const std::string& key, int64_t now, int tries,
                                 int64_t lockout_seconds, WrongPasswords& out,
                                 std::string& error) {
  out = WrongPasswords();
  if (!Open(error)) return false;
  std::string why;
  // The row read and written under the write lock: two nodes guessing at
  // once each add their failure.
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  auto give_up = [&] {
    error = "cannot write " + path_ + ": " + db_.LastError();
    std::string ignored;
    db_.Execute("ROLLBACK", ignored);
    return false;
  };
  int64_t last = 0;
  {
    Statement find = db_.Prepare(
        "SELECT failures, last_failure FROM logon_failures WHERE key = ?1",
        why);
    if (!find.is_prepared()) return give_up();
    find.Bind(1, key);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      out.failures = sqlite3_column_int(find.get(), 0);
      last = sqlite3_column_int64(find.get(), 1);
    } else if (rc != SQLITE_DONE) {
      return give_up();
    }
  }
  if (now - last > lockout_seconds) out.failures = 0;
  ++out.failures;
  if (tries > 0 && out.failures >= tries)
    out.locked_until = now + lockout_seconds;
  {
    Statement write = db_.Prepare(
        "INSERT INTO logon_failures (key, failures, last_failure, "
        "locked_until) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key) DO UPDATE "
        "SET failures = excluded.failures, last_failure = "
        "excluded.last_failure, locked_until = excluded.locked_until",
        why);
    if (!write.is_prepared()) return give_up();
    write.Bind(1, key)
        .Bind(2, int64_t{out.failures})
        .Bind(3, now)
        .Bind(4, out.locked_until);
    if (write.Step() != SQLITE_DONE) return give_up();
  }
  if (!db_.Execute("COMMIT", why)) return give_up();
  return true;
}

bool UserBase::ForgetWrongPasswords(const std::string& key,
                                    std::string& error) {
  if (!Open(error)) return false;
  std::string why;
  Statement forget =
      db_.Prepare("DELETE FROM logon_failures WHERE key = ?1", why);
  if (!forget.is_prepared() || forget.Bind(1, key).Step() != SQLITE_DONE) {
    error = "cannot write " + path_ + ": " +
            (forget.is_prepared() ? db_.LastError() : why);
    return false;
  }
  return true;
}

}  // namespace nuvarion::board
