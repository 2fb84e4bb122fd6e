// The applications in the user base: their states, the journal of answers
// and a password reset's one-time code (user_base.h). Every change is one
// statement or one write transaction, values always bound, never spliced.
#include <cstring>

#include "board/users/user_base.h"
#include "board/users/user_base_rows.h"

namespace nuvarion::board {
namespace {

using host::UserRecord;

constexpr const char* kStateNames[] = {"", "incomplete", "pending", "approved",
                                       "denied"};

}  // namespace

const char* ApplicationStateName(ApplicationState state) {
  return kStateNames[static_cast<int>(state)];
}

ApplicationState ApplicationStateNamed(std::string_view name) {
  for (int i = 1; i < 5; ++i) {
    if (name == kStateNames[i]) return static_cast<ApplicationState>(i);
  }
  return ApplicationState::kNone;
}

bool UserBase::FinishApplication(std::string_view name, bool auto_approve,
                                 int64_t now, ApplicationState& state,
                                 std::string& error) {
  state = ApplicationState::kNone;
  if (!SetColumn(
          "UPDATE users SET application_state = ?2, application_finished = ?3, "
          "application_settled = CASE WHEN ?2 = 'approved' THEN ?3 END, "
          "application_settled_by = CASE WHEN ?2 = 'approved' THEN 'auto' END, "
          "application_told = CASE WHEN ?2 = 'approved' THEN 1 ELSE 0 END "
          "WHERE folded_name = ?1 AND application_state = 'incomplete'",
          name,
          [&](Statement& s) {
            s.Bind(2, auto_approve ? "approved" : "pending").Bind(3, now);
          },
          error)) {
    // No row changed: the application was not incomplete (or there is
    // none); what it is now is read below.
    if (error.find("there is no record") == std::string::npos) return false;
    error.clear();
  }
  ApplicationInfo info;
  if (!FindApplication(name, info, error) && !error.empty()) return false;
  state = info.state;
  return true;
}

bool UserBase::FindApplication(std::string_view name, ApplicationInfo& out,
                               std::string& error) const {
  out = ApplicationInfo();
  if (!Open(error)) return false;
  // Prepared once for the connection: `applications` asks this for every
  // report in the base, and parsing the SELECT each time cost more than
  // the lookup itself.
  if (!find_application_.is_prepared()) {
    std::string why;
    find_application_ =
        db_.Prepare((std::string("SELECT ") + kApplicationColumns +
                     " FROM users WHERE folded_name = ?1")
                        .c_str(),
                    why);
    if (!find_application_.is_prepared()) {
      error = "cannot read " + path_ + ": " + why;
      return false;
    }
  }
  Statement& find = find_application_;
  // Reset on every way out, so no read transaction stays open to hold back
  // the checkpoint or a later write.
  struct ResetAtEnd {
    Statement& s;
    ~ResetAtEnd() { s.Reset(); }
  } reset_at_end{find};
  find.Reset();
  find.Bind(1, FoldName(name));
  const int rc = find.Step();
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) {
    error = "cannot read " + path_ + ": " + db_.LastError();
    return false;
  }
  ReadApplicationColumns(find, 0, out);
  return out.state != ApplicationState::kNone;
}

bool UserBase::BeginReading(std::string& error) const {
  if (!Open(error)) return false;
  std::string why;
  // Deferred: nothing is locked until the first lookup reads.
  if (db_.Execute("BEGIN", why)) return true;
  error = "cannot read " + path_ + ": " + why;
  return false;
}

void UserBase::EndReading() const {
  if (!db_.is_open()) return;
  std::string ignored;
  db_.Execute("COMMIT", ignored);
}

ChangeOutcome UserBase::Settle(std::string_view name,
                               const Settlement& settlement, const Check& check,
                               UserRecord& before, ApplicationInfo& was,
                               std::string& reason) {
  if (!Open(reason)) return ChangeOutcome::kFailed;
  std::string why;
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    reason = "cannot write " + path_ + ": " + why;
    return ChangeOutcome::kFailed;
  }
  auto give_up = [&](ChangeOutcome outcome) {
    std::string ignored;
    db_.Execute("ROLLBACK", ignored);
    return outcome;
  };
  auto failed = [&](const char* what) {
    reason =
        std::string("cannot ") + what + " " + path_ + ": " + db_.LastError();
    return give_up(ChangeOutcome::kFailed);
  };
  int64_t id = 0;
  {
    Statement find =
        db_.Prepare((std::string("SELECT id, record, ") + kApplicationColumns +
                     " FROM users WHERE folded_name = ?1")
                        .c_str(),
                    why);
    if (!find.is_prepared()) return failed("read");
    find.Bind(1, FoldName(name));
    const int rc = find.Step();
    if (rc == SQLITE_DONE) return give_up(ChangeOutcome::kNoSuchUser);
    if (rc != SQLITE_ROW) return failed("read");
    if (!RecordOfColumn(find, 1, before)) {
      reason = "cannot read " + path_ + ": the record of " + std::string(name) +
               " is not 1024 bytes";
      return give_up(ChangeOutcome::kFailed);
    }
    ReadApplicationColumns(find, 2, was);
    id = sqlite3_column_int64(find.get(), 0);
  }
  if (was.state == ApplicationState::kNone)
    return give_up(ChangeOutcome::kNoSuchUser);
  if (was.state == ApplicationState::kApproved ||
      was.state == ApplicationState::kDenied) {
    reason = "the application of " + before.Name() + " is " +
             ApplicationStateName(was.state) + " already";
    return give_up(ChangeOutcome::kRefused);
  }
  reason = check ? check(before) : std::string();
  if (!reason.empty()) return give_up(ChangeOutcome::kRefused);
  UserRecord after = before;
  if (settlement.edit) settlement.edit(after);
  Statement write = db_.Prepare(
      "UPDATE users SET record = ?2, application_state = ?3, "
      "application_settled = ?4, application_settled_by = ?5, "
      "application_reason = ?6, application_told = 0 WHERE id = ?1",
      why);
  if (!write.is_prepared()) return failed("write");
  write.Bind(1, id)
      .BindBlob(2, after.data(), after.size())
      .Bind(3, settlement.approve ? "approved" : "denied")
      .Bind(4, settlement.when)
      .Bind(5, settlement.by);
  if (settlement.approve)
    write.BindNull(6);
  else
    write.Bind(6, settlement.reason);
  if (write.Step() != SQLITE_DONE) return failed("write");
  if (!db_.Execute("COMMIT", why)) {
    reason = "cannot write " + path_ + ": " + why;
    return give_up(ChangeOutcome::kFailed);
  }
  return ChangeOutcome::kDone;
}

bool UserBase::MarkOutcomeTold(std::string_view name, std::string& error) {
  return SetColumn(
      "UPDATE users SET application_told = 1 WHERE folded_name = ?1", name,
      [](Statement&) {}, error);
}

bool UserBase::ListApplications(
    ApplicationState state,
    const std::function<bool(const ListedApplication&)>& sink,
    std::string& error) const {
  if (!Open(error)) return false;
  std::string why;
  Statement rows = db_.Prepare(
      (std::string("SELECT record, ") + kApplicationColumns +
       " FROM users WHERE application_state IS NOT NULL AND (?1 = '' OR "
       "application_state = ?1) ORDER BY application_started, id")
          .c_str(),
      why);
  if (!rows.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  rows.Bind(1, ApplicationStateName(state));
  ListedApplication listed;
  for (;;) {
    const int rc = rows.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW || !RecordOfColumn(rows, 0, listed.record)) {
      error = "cannot read " + path_ + ": " +
              (rc == SQLITE_ROW ? std::string("a record that is not 1024 bytes")
                                : db_.LastError());
      return false;
    }
    ReadApplicationColumns(rows, 1, listed.application);
    if (!sink(listed)) return true;
  }
}

bool UserBase::ListApplicationsByName(
    const std::function<bool(std::string_view, const ApplicationInfo&)>& sink,
    std::string& error) const {
  if (!Open(error)) return false;
  std::string why;
  Statement rows =
      db_.Prepare((std::string("SELECT folded_name, ") + kApplicationColumns +
                   " FROM users WHERE application_state IS NOT "
                   "NULL")
                      .c_str(),
                  why);
  if (!rows.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  ApplicationInfo info;
  for (;;) {
    const int rc = rows.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
    }
    const std::string name = ColumnText(rows, 0);
    info = ApplicationInfo();
    ReadApplicationColumns(rows, 1, info);
    // As FindApplication: a state the board does not know is none.
    if (info.state == ApplicationState::kNone) continue;
    if (!sink(name, info)) return true;
  }
}

bool UserBase::SaveJournalAnswer(std::string_view name,
                                 const JournalAnswer& answer, int position,
                                 std::string& error) {
  if (!Open(error)) return false;
  // Not queued behind users.lock as the record's saves are: this commit
  // waits for no disk, so SQLite's lock is held for microseconds, and the
  // kernel's lock wakes every waiter at each release. With 64 runs at once
  // (18 answers each) the queue cost a third of the throughput in
  // /dev/shm, where SQLite's short busy steps cost nothing.
  // An answer is kept for a caller who comes back, and its commit does not
  // wait for the disk: a process that dies loses none (the WAL is in the
  // page cache), and the record's next flushed save takes them to the disk
  // with it. A session of 18 questions would otherwise wait for 18 flushes.
  return Unflushed(
      [&] {
        std::string why;
        Statement* write = db_.Reused(
            "INSERT INTO application_answers (user_id, question, "
            "occurrence, position, answer) SELECT id, ?2, ?3, ?4, ?5 FROM "
            "users WHERE folded_name = ?1 ON CONFLICT (user_id, question, "
            "occurrence) DO UPDATE SET position = excluded.position, answer "
            "= excluded.answer",
            why);
        if (write == nullptr) {
          error = "cannot write " + path_ + ": " + why;
          return false;
        }
        write->Bind(1, FoldName(name))
            .Bind(2, answer.question)
            .Bind(3, int64_t{answer.occurrence})
            .Bind(4, int64_t{position})
            .Bind(5, answer.answer);
        const int rc = write->Step();
        if (rc != SQLITE_DONE) error = WriteFailure(rc);
        return rc == SQLITE_DONE;
      },
      error);
}

bool UserBase::LoadJournal(std::string_view name,
                           std::vector<JournalAnswer>& out,
                           std::string& error) const {
  out.clear();
  if (!Open(error)) return false;
  std::string why;
  Statement rows = db_.Prepare(
      "SELECT a.question, a.occurrence, a.answer FROM application_answers a "
      "JOIN users u ON u.id = a.user_id WHERE u.folded_name = ?1 "
      "ORDER BY a.position, a.rowid",
      why);
  if (!rows.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  rows.Bind(1, FoldName(name));
  for (;;) {
    const int rc = rows.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
    }
    JournalAnswer a;
    a.question = ColumnText(rows, 0);
    a.occurrence = sqlite3_column_int(rows.get(), 1);
    a.answer = ColumnText(rows, 2);
    out.push_back(std::move(a));
  }
}

bool UserBase::SetResetCode(std::string_view name, const std::string& code_hash,
                            int64_t expires, std::string& error) {
  return SetColumn(
      "UPDATE users SET password_hash = NULL, reset_code_hash = ?2, "
      "reset_expires = ?3 WHERE folded_name = ?1",
      name, [&](Statement& s) { s.Bind(2, code_hash).Bind(3, expires); },
      error);
}

bool UserBase::ReplacePasswordAfterReset(std::string_view name,
                                         const std::string& hash,
                                         std::string& error) {
  return SetColumn(
      "UPDATE users SET password_hash = ?2, reset_code_hash = NULL, "
      "reset_expires = NULL WHERE folded_name = ?1",
      name, [&](Statement& s) { s.Bind(2, hash); }, error);
}

bool UserBase::RemoveAbandoned(
    int64_t before, const std::function<bool(const std::string&)>& keep,
    const std::function<void(const ListedApplication&)>& removed,
    std::string& error) {
  if (!Open(error)) return false;
  std::string why;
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
  std::vector<std::pair<int64_t, ListedApplication>> gone;
  {
    Statement rows = db_.Prepare(
        (std::string("SELECT id, record, ") + kApplicationColumns +
         " FROM users WHERE application_state = 'incomplete' AND "
         "coalesce(last_call, application_started, first_call) < ?1")
            .c_str(),
        why);
    if (!rows.is_prepared()) return give_up();
    rows.Bind(1, before);
    for (int rc; (rc = rows.Step()) != SQLITE_DONE;) {
      if (rc != SQLITE_ROW) return give_up();
      ListedApplication listed;
      if (!RecordOfColumn(rows, 1, listed.record)) continue;
      ReadApplicationColumns(rows, 2, listed.application);
      if (keep && keep(listed.record.Name())) continue;
      gone.emplace_back(sqlite3_column_int64(rows.get(), 0), listed);
    }
  }
  for (const auto& [id, listed] : gone) {
    for (const char* sql :
         {"DELETE FROM application_answers WHERE user_id = ?1",
          "DELETE FROM users WHERE id = ?1"}) {
      Statement del = db_.Prepare(sql, why);
      if (!del.is_prepared() || del.Bind(1, id).Step() != SQLITE_DONE)
        return give_up();
    }
  }
  if (!db_.Execute("COMMIT", why)) return give_up();
  for (const auto& entry : gone) removed(entry.second);
  return true;
}

}  // namespace nuvarion::board
