/*
 * Keeps the board's user records in an SQLite database, one row per folded name, with the
 * 1024-byte record as a blob beside columns for the account and the application. The methods open
 * the base on first use through Open, which creates or migrates it, prepares the kept statements
 * and takes in an old users.dat; later calls find the connection open and go straight on. Callers'
 * single-row writes meet in Store, SaveSettled and SetColumn, which hold a WriteTurn while one
 * statement runs, and an import puts all its rows in one transaction. Lookups return false both
 * for a missing name and for a failure; only a failure fills `error`.
 */
#include "board/users/user_base.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/common/cp437_case.h"
#include "board/users/record_file.h"
#include "board/users/user_base_rows.h"
#include "board/users/write_turn.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/link_names.h"

namespace nuvarion::board {
namespace {

using host::UserRecord;

// user_version 1: the first layout.
constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  folded_name TEXT NOT NULL,
  record BLOB NOT NULL CHECK (length(record) = 1024),
  password_hash TEXT,
  questionnaire_finished INTEGER,
  first_call INTEGER,
  last_call INTEGER,
  remote_address TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS users_by_folded_name ON users (folded_name);
CREATE INDEX IF NOT EXISTS users_by_first_call ON users (first_call);
PRAGMA user_version = 1;
)";

// user_version 2: each new caller's application, the answers journaled as
// they are typed, and a password reset's one-time code. Rows from before
// keep what the board did with them then: a finished questionnaire was
// accepted at once.
constexpr char kSchema2[] = R"(
ALTER TABLE users ADD COLUMN application_state TEXT;
ALTER TABLE users ADD COLUMN application_started INTEGER;
ALTER TABLE users ADD COLUMN application_finished INTEGER;
ALTER TABLE users ADD COLUMN application_settled INTEGER;
ALTER TABLE users ADD COLUMN application_settled_by TEXT;
ALTER TABLE users ADD COLUMN application_reason TEXT;
ALTER TABLE users ADD COLUMN application_address TEXT;
ALTER TABLE users ADD COLUMN application_told INTEGER;
ALTER TABLE users ADD COLUMN reset_code_hash TEXT;
ALTER TABLE users ADD COLUMN reset_expires INTEGER;
UPDATE users SET
  application_state =
    CASE WHEN questionnaire_finished = 1 THEN 'approved' ELSE 'incomplete' END,
  application_started = first_call,
  application_address = remote_address,
  application_settled_by =
    CASE WHEN questionnaire_finished = 1 THEN 'auto' END,
  application_told = 1;
CREATE INDEX IF NOT EXISTS users_by_application ON users (application_state);
CREATE TABLE IF NOT EXISTS application_answers (
  user_id INTEGER NOT NULL,
  question TEXT NOT NULL,
  occurrence INTEGER NOT NULL,
  position INTEGER NOT NULL,
  answer TEXT NOT NULL,
  PRIMARY KEY (user_id, question, occurrence)
);
PRAGMA user_version = 2;
)";

// user_version 3: wrong passwords counted per name and per address
// (logon_failures.cpp), so that a new connection does not start afresh.
constexpr char kSchema3[] = R"(
CREATE TABLE IF NOT EXISTS logon_failures (
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failure INTEGER NOT NULL,
  locked_until INTEGER NOT NULL
);
PRAGMA user_version = 3;
)";

constexpr char kFind[] = "SELECT record FROM users WHERE folded_name = ?1";
// On a name already there only the record and the two call times change. The row keeps its id,
// password hash and application columns, so saving a record cannot wipe the account data beside
// it.
constexpr char kUpsert[] =
    "INSERT INTO users (folded_name, record, first_call, last_call) VALUES "
    "(?1, ?2, ?3, ?4) "
    "ON CONFLICT (folded_name) DO UPDATE SET record = excluded.record, "
    "first_call = excluded.first_call, last_call = excluded.last_call";
// A new caller's row starts their application.
constexpr char kInsertNew[] =
    "INSERT INTO users (folded_name, record, first_call, last_call, "
    "password_hash, remote_address, application_state, application_started, "
    "application_address) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'incomplete', ?3, "
    "?6) ON CONFLICT (folded_name) DO NOTHING";
// Save's upsert, and the finished flag (?5) when the run finished.
constexpr char kSettle[] =
    "INSERT INTO users (folded_name, record, first_call, last_call, "
    "questionnaire_finished) VALUES (?1, ?2, ?3, ?4, CASE WHEN ?5 THEN 1 END) "
    "ON CONFLICT (folded_name) DO UPDATE SET record = excluded.record, "
    "first_call = excluded.first_call, last_call = excluded.last_call, "
    "questionnaire_finished = coalesce(excluded.questionnaire_finished, "
    "questionnaire_finished)";
// FindAccount reads these columns by position, so the order here and the indexes there must change
// together. The record is column 0, the eight application columns are 4 to 11, and last_call is
// 15.
constexpr char kFindAccount[] =
    "SELECT record, password_hash, questionnaire_finished, remote_address, "
    "application_state, application_started, application_finished, "
    "application_settled, application_settled_by, application_reason, "
    "application_address, application_told, reset_code_hash, reset_expires, "
    "first_call, last_call FROM users WHERE folded_name = ?1";

// A statement used once: reset when the scope ends, so no read transaction
// stays open to hold back the checkpoint or a later write.
class Use {
 public:
  // Reset on entry as well as on exit: SQLite refuses to bind values to a statement that has been
  // stepped and not reset. The statement is held by reference, so it must outlive this object and
  // must not be replaced while one exists.
  explicit Use(Statement& s) : s_(s) { s_.Reset(); }
  ~Use() { s_.Reset(); }
  Statement* operator->() { return &s_; }
  Statement& operator*() { return s_; }

 private:
  Statement& s_;
};

// Fills parameters 1 to 4, which kUpsert, kInsertNew and kSettle number alike; a new statement
// that uses this must keep that numbering. The name is folded here, so a row's key always comes
// from the record itself.
void BindRow(Statement& s, const UserRecord& record) {
  s.Bind(1, FoldName(record.Name())).BindBlob(2, record.data(), record.size());
  const uint32_t first = record.Long(UserRecord::kFirstCallOffset);
  const uint32_t last = record.Long(UserRecord::kLastCallOffset);
  // A call time of 0 is stored as NULL, so a record without one does not look like a call at
  // second 0.
  if (first != 0)
    s.Bind(3, int64_t{first});
  else
    s.BindNull(3);
  if (last != 0)
    s.Bind(4, int64_t{last});
  else
    s.BindNull(4);
}

// The database and its side files must be files SQLite can use without
// waiting: the database a regular file (made here when missing); a
// journal, WAL or shared-memory file never a FIFO or socket, whose writes
// would wait for a reader that never comes (SQLite itself refuses a link
// there, and reports whatever else it cannot open).
bool CheckFiles(const std::string& path, std::string& error) {
  platform::FileError failed;
  // O_CREAT makes a missing database as an empty file, which SQLite takes for a new base with
  // user_version 0. Migrate then runs every schema step on it.
  if (!platform::OpenForUpdate(path, O_CREAT, failed).is_open()) {
    error = failed.text;
    return false;
  }
  for (const char* side : {"-wal", "-journal", "-shm"}) {
    // A side file that does not exist passes, as only the two kinds below are refused.
    const platform::FileKind kind = platform::NameStatOf(path + side).kind;
    if (kind == platform::FileKind::kFifo ||
        kind == platform::FileKind::kSocket) {
      error = path + side + " cannot be written: it is " +
              (kind == platform::FileKind::kFifo ? "a FIFO" : "a socket");
      return false;
    }
  }
  return true;
}

// NULL comes back as an empty string, the counterpart of BindTextOrNull. The text is fetched
// before its length because sqlite3_column_text may convert the value, and sqlite3_column_bytes
// then gives the size of the converted text.
std::string TextColumn(Statement& s, int column) {
  const auto* text = sqlite3_column_text(s.get(), column);
  if (text == nullptr) return "";
  return std::string(
      reinterpret_cast<const char*>(text),
      static_cast<size_t>(sqlite3_column_bytes(s.get(), column)));
}

// Stores an empty string as NULL, so a column has one form for "not set" and TextColumn reads it
// back as empty.
void BindTextOrNull(Statement& s, int index, std::string_view text) {
  if (text.empty())
    s.BindNull(index);
  else
    s.Bind(index, text);
}

// %g drops trailing zeros: 1500 ms gives "1.5 s" and 5000 ms gives "5 s".
std::string Seconds(std::chrono::milliseconds wait) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s",
                static_cast<double>(wait.count()) / 1000.0);
  return text;
}

}  // namespace

// Makes the key for folded_name. A run of blanks and tabs becomes one space and those at either
// end go, so "  a \t b " gives "a b". Rows are found by this exact text, so a change here would
// leave existing rows under keys that no lookup makes any more.
std::string FoldName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '\t') {
      // The empty test drops leading blanks and the back() test joins a run into one space. At
      // most one space can therefore be left at the end, and the single pop_back below is enough.
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
    } else {
      folded += Cp437Lower(c);
    }
  }
  if (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

// Compares byte by byte with letter case folded but blanks as they stand. "a  b" and "a b" differ
// here, although FoldName gives both the same key.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Cp437Lower(a[i]) != Cp437Lower(b[i])) return false;
  }
  return true;
}

// The file name is appended to `dir` directly, so `dir` must bring its own trailing separator.
// path_ is built from dir_, which therefore has to stay declared before it. Nothing is opened yet.
UserBase::UserBase(std::string dir, Notes notes)
    : dir_(std::move(dir)),
      path_(dir_ + "users.db"),
      notes_(std::move(notes)) {}

// The statements go before the connection, since SQLite does not finish closing a connection while
// prepared statements are left on it. The next method that needs the base opens it again through
// Open.
void UserBase::Close() {
  find_ = Statement();
  upsert_ = Statement();
  insert_new_ = Statement();
  find_application_ = Statement();
  db_.Close();
}

bool UserBase::Open(std::string& error,
                    std::chrono::milliseconds busy_timeout) const {
  // A base already open is taken as it is, also one from OpenForReading, and the timeout given
  // then has no effect. ImportOldBase relies on this: it runs inside Open and calls Find, which
  // calls Open again.
  if (db_.is_open()) return true;
  busy_timeout_ = busy_timeout;
  if (!CheckFiles(path_, error)) return false;
  std::string why;
  // Takes back a half-made opening. With db_ closed, the next call starts from the beginning
  // instead of finding a connection without its statements.
  auto fail = [&](const std::string& reason) {
    error = "cannot open " + path_ + ": " + reason;
    find_ = Statement();
    upsert_ = Statement();
    insert_new_ = Statement();
    db_.Close();
    return false;
  };
  if (!db_.Open(path_, busy_timeout, why)) return fail(why);
  // Nodes opening a new base at once race to switch it to WAL and to make
  // the table; SQLite answers the loser at once with "locked" there rather
  // than waiting, so the setup is tried again until the wait is up.
  platform::Env& env = platform::CurrentEnv();
  const auto deadline = env.Monotonic() + busy_timeout;
  for (;;) {
    const int rc = SetUp(why);
    if (rc == SQLITE_OK) break;
    // The low byte of an extended result code is the primary code. SQLITE_BUSY_SNAPSHOT, for
    // instance, is 517, and 517 & 0xFF is 5, SQLITE_BUSY. Other errors would not pass with
    // waiting, so they end the loop at once.
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED)
      return fail(why);
    // The deadline is looked at after a try, so even a timeout of zero gets one full attempt.
    if (env.Monotonic() >= deadline) return fail(why);
    env.SleepFor(std::chrono::milliseconds(5));
  }
  // Prepared only now, because the users table has to exist first. Each step runs only if the one
  // before succeeded, so the single test of insert_new_ covers all three and `why` keeps the first
  // failure.
  find_ = db_.Prepare(kFind, why);
  if (find_.is_prepared()) upsert_ = db_.Prepare(kUpsert, why);
  if (upsert_.is_prepared()) insert_new_ = db_.Prepare(kInsertNew, why);
  if (!insert_new_.is_prepared()) return fail(why);
  // Needs db_ open and find_ and upsert_ prepared, so it comes last. Its message is already a
  // whole sentence, so fail() is called for the closing alone and its "cannot open" text is
  // replaced.
  if (!ImportOldBase(why)) {
    fail(why);
    error = why;
    return false;
  }
  return true;
}

bool UserBase::OpenForReading(std::string& error) const {
  if (db_.is_open()) return true;
  {
    platform::FileError failed;
    // Tries the file for writing without O_CREAT, so asking does not make one. Only a refusal for
    // lack of permission or a read-only file system leads to the read-only way; a missing file,
    // for example, goes to Open, which creates it.
    const bool writable = platform::OpenForUpdate(path_, 0, failed).is_open();
    if (writable ||
        (failed.code != EROFS && failed.code != EACCES && failed.code != EPERM))
      return Open(error);
  }
  std::string why;
  // Plain read-only comes first, because an immutable base is read without locks and without
  // noticing changes by others. Preparing kFind is the real test: it makes SQLite read the schema.
  for (const bool immutable : {false, true}) {
    if (!db_.OpenReadOnly(path_, immutable, why)) break;
    // A WAL base read-only needs its shared memory: where none can be
    // made, the first read says so, and the base is taken as immutable.
    find_ = db_.Prepare(kFind, why);
    if (find_.is_prepared()) {
      // Only find_ is prepared on this path. There is no SetUp, no migration and no import of an
      // old base, since each of them would have to write.
      read_only_ = true;
      return true;
    }
    db_.Close();
  }
  error = "cannot open " + path_ + " for reading: " + why;
  return false;
}

// Returns an SQLite result code rather than a bool, so Open can tell a base that is busy, and
// worth another try, from one that has failed. It may be run again from the top after any failure.
int UserBase::SetUp(std::string& error) const {
  // The connection's last code can be SQLITE_OK even though a step failed. It is turned into
  // SQLITE_ERROR, as Open would take an OK for a finished setup.
  auto failed = [&](int rc) {
    error = db_.LastError();
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  };
  {
    // journal_mode answers with the mode it is in; anything but WAL means
    // the folder cannot hold the WAL beside the database.
    Statement mode = db_.Prepare("PRAGMA journal_mode = WAL", error);
    if (!mode.is_prepared()) return failed(sqlite3_errcode(db_.get()));
    const int rc = mode.Step();
    if (rc != SQLITE_ROW) return failed(rc);
    const auto* answer = sqlite3_column_text(mode.get(), 0);
    if (answer == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(answer), "wal") != 0) {
      error = "it cannot be put in WAL mode";
      return SQLITE_ERROR;
    }
  }
  // The setting belongs to the connection and is not kept in the file, so it is made at each
  // opening. FULL is the resting state that Unflushed goes back to.
  if (!db_.Execute("PRAGMA synchronous = FULL", error))
    return failed(sqlite3_errcode(db_.get()));
  Statement version = db_.Prepare("PRAGMA user_version", error);
  if (!version.is_prepared()) return failed(sqlite3_errcode(db_.get()));
  const int rc = version.Step();
  if (rc != SQLITE_ROW) return failed(rc);
  // The usual case, settled without the write lock. A number above 3 is accepted too and its
  // layout left alone.
  if (sqlite3_column_int(version.get(), 0) >= 3) return SQLITE_OK;
  // Ends the read before Migrate. A read still open would keep its old snapshot, and BEGIN
  // IMMEDIATE would answer busy if another node had written since.
  version = Statement();
  return Migrate(error);
}

// Brings the base to the current layout under the write lock, the version
// read again there: another node may have done it meanwhile.
int UserBase::Migrate(std::string& error) const {
  // The code and message are taken before the ROLLBACK, which would overwrite both on the
  // connection.
  auto failed = [&] {
    const int code = sqlite3_errcode(db_.get());
    error = db_.LastError();
    std::string ignored;
    db_.Execute("ROLLBACK", ignored);
    return code == SQLITE_OK ? SQLITE_ERROR : code;
  };
  // No transaction was begun if this fails, so there is nothing to roll back and failed() is not
  // used.
  if (!db_.Execute("BEGIN IMMEDIATE", error)) {
    const int code = sqlite3_errcode(db_.get());
    return code == SQLITE_OK ? SQLITE_ERROR : code;
  }
  int at = 0;
  {
    Statement version = db_.Prepare("PRAGMA user_version", error);
    if (!version.is_prepared() || version.Step() != SQLITE_ROW) return failed();
    at = sqlite3_column_int(version.get(), 0);
  }
  // The steps build on each other: version 0 runs all three, version 1 the last two, version 2
  // only the third. Each sets user_version within this transaction, so the number and the layout
  // change together or not at all. The tests matter because ADD COLUMN fails on a column that is
  // already there.
  if (at < 1 && !db_.Execute(kSchema, error)) return failed();
  if (at < 2 && !db_.Execute(kSchema2, error)) return failed();
  if (at < 3 && !db_.Execute(kSchema3, error)) return failed();
  if (!db_.Execute("COMMIT", error)) return failed();
  return SQLITE_OK;
}

// False with `error` untouched means there is no such name, so the caller should pass an empty
// `error` to tell that from a failure. `account` is filled only once the record has been read
// whole.
bool UserBase::FindAccount(std::string_view name, UserRecord& out,
                           CallerAccount& account, std::string& error) const {
  if (!Open(error)) return false;
  std::string why;
  Statement find = db_.Prepare(kFindAccount, why);
  if (!find.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  find.Bind(1, FoldName(name));
  switch (find.Step()) {
    case SQLITE_DONE:
      return false;
    case SQLITE_ROW:
      if (!RecordOfColumn(find, 0, out)) {
        error = "cannot read " + path_ + ": the record of " +
                std::string(name) + " is not 1024 bytes";
        return false;
      }
      account.password_hash = TextColumn(find, 1);
      // sqlite3_column_int gives 0 for NULL, so a row whose flag was never set counts as not
      // finished.
      account.finished = sqlite3_column_int(find.get(), 2) != 0;
      account.remote_address = TextColumn(find, 3);
      ReadApplicationColumns(find, 4, account.application);
      account.reset_code_hash = TextColumn(find, 12);
      account.reset_expires = sqlite3_column_int64(find.get(), 13);
      account.first_call = sqlite3_column_int64(find.get(), 14);
      account.last_call = sqlite3_column_int64(find.get(), 15);
      return true;
    default:
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
  }
}

bool UserBase::Find(std::string_view name, UserRecord& out,
                    std::string& error) const {
  if (!Open(error)) return false;
  // find_ is shared by all lookups on this object. Use resets it on every return, so neither the
  // row nor its read transaction outlives the call.
  Use find(find_);
  find->Bind(1, FoldName(name));
  switch (find->Step()) {
    case SQLITE_DONE:
      return false;
    case SQLITE_ROW:
      if (RecordOfColumn(*find, 0, out)) return true;
      error = "cannot read " + path_ + ": the record of " + std::string(name) +
              " is not 1024 bytes";
      return false;
    default:
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
  }
}

// Gives the row's id, which saving or importing over an existing name does not change. `number` is
// left alone when the result is false.
bool UserBase::RecordNumber(std::string_view name, int64_t& number,
                            std::string& error) const {
  if (!Open(error)) return false;
  std::string why;
  Statement find =
      db_.Prepare("SELECT id FROM users WHERE folded_name = ?1", why);
  if (!find.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  find.Bind(1, FoldName(name));
  switch (find.Step()) {
    case SQLITE_DONE:
      return false;
    case SQLITE_ROW:
      number = sqlite3_column_int64(find.get(), 0);
      return true;
    default:
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
  }
}

// An empty base gives true and an empty list. When a row fails, `out` still holds those read
// before it, so its contents count only when the result is true.
bool UserBase::LoadAll(std::vector<UserRecord>& out, std::string& error) const {
  out.clear();
  if (!Open(error)) return false;
  Statement all = db_.Prepare("SELECT record FROM users ORDER BY id", error);
  if (!all.is_prepared()) return false;
  for (;;) {
    const int rc = all.Step();
    if (rc == SQLITE_DONE) return true;
    UserRecord r;
    if (rc != SQLITE_ROW || !RecordOfColumn(all, 0, r)) {
      error = "cannot read " + path_ + ": " + db_.LastError();
      return false;
    }
    out.push_back(r);
  }
}

// Creates the row if the name is new and otherwise updates it. The empty account is only a filler,
// since Store reads it for new callers alone.
bool UserBase::Save(const UserRecord& record, std::string& error) {
  bool exists = false;
  return Store(record, false, CallerAccount(), exists, error);
}

// A false result has three meanings: `exists` set for a name already taken, limit->reached set for
// too many new callers from the address, or `error` filled for a failure. Without a limit, a
// positive per_hour or an address there is nothing to count, and Store's single statement does the
// work.
bool UserBase::Create(const UserRecord& record, bool& exists,
                      std::string& error, const CallerAccount& account,
                      NewCallerLimit* limit) {
  exists = false;
  if (limit == nullptr || limit->per_hour <= 0 ||
      account.remote_address.empty())
    return Store(record, true, account, exists, error);
  if (!Open(error)) return false;
  // The count and the row in one write transaction: callers from one
  // address signing up at once are counted one after the other, each with
  // the rows of those before.
  std::string why;
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  // The ROLLBACK gets a string of its own, so it cannot replace the reason already in `error`.
  auto give_up = [&] {
    std::string ignored;
    db_.Execute("ROLLBACK", ignored);
    return false;
  };
  if (!CountNewCallers(account.remote_address, limit->since, limit->made,
                       error))
    return give_up();
  // `made` counts the rows before this one. With per_hour 3, counts of 0, 1 and 2 let the caller
  // in and a count of 3 is the first refused.
  if (limit->made >= limit->per_hour) {
    limit->reached = true;
    return give_up();
  }
  if (!Store(record, true, account, exists, error)) return give_up();
  if (!db_.Execute("COMMIT", why)) {
    error = "cannot write " + path_ + ": " + why;
    return give_up();
  }
  return true;
}

bool UserBase::SaveForNow(const UserRecord& record, std::string& error) {
  // Opened here because Unflushed works on db_ directly and expects a connection.
  if (!Open(error)) return false;
  bool exists = false;
  return Unflushed(
      [&] { return Store(record, false, CallerAccount(), exists, error); },
      error);
}

// Runs `write` with synchronous at NORMAL. In WAL mode such a commit does not wait for the disk: a
// power cut may lose the latest ones but does not damage the base. SQLite does not allow this
// setting to change inside a transaction, so none may be open at the call, and `write` must end
// any it begins.
bool UserBase::Unflushed(const std::function<bool()>& write,
                         std::string& error) {
  std::string why;
  Statement* unflushed = db_.Reused("PRAGMA synchronous = NORMAL", why);
  if (unflushed == nullptr || unflushed->Step() != SQLITE_DONE) {
    error = "cannot write " + path_ + ": " +
            (unflushed == nullptr ? why : db_.LastError());
    return false;
  }
  // The result is held back until FULL is restored, which has to happen whether or not the write
  // succeeded.
  const bool written = write();
  Statement* flushed = db_.Reused("PRAGMA synchronous = FULL", why);
  if (flushed == nullptr || flushed->Step() != SQLITE_DONE) {
    // A connection left unflushed would let the next save that must wait
    // for the disk return before it: it is closed, and opened afresh (with
    // flushed commits) by the next use.
    Close();
    if (written) {
      error = "cannot write " + path_ + ": " + why;
      return false;
    }
  }
  return written;
}

// "cannot write PATH: reason" for a statement that ended with `rc`; a busy
// base says how long it was waited for.
std::string UserBase::WriteFailure(int rc) const {
  // LastError tells of the connection's latest call, so this must run straight after the failed
  // step, before anything else uses db_.
  std::string error = "cannot write " + path_ + ": " + db_.LastError();
  if ((rc & 0xFF) == SQLITE_BUSY)
    error +=
        " (another node held it past the " + Seconds(busy_timeout_) + " wait)";
  return error;
}

bool UserBase::SaveSettled(const UserRecord& record, bool finished,
                           std::string& error) {
  if (!Open(error)) return false;
  const WriteTurn turn(dir_, busy_timeout_);
  if (!turn.held()) {
    error = "cannot write " + path_ + ": " + turn.error();
    return false;
  }
  std::string why;
  Statement settle = db_.Prepare(kSettle, why);
  if (!settle.is_prepared()) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  BindRow(settle, record);
  // A 0 makes the CASE in kSettle yield NULL, and coalesce then keeps the flag the row already
  // has. An unfinished run therefore never clears an earlier finish.
  settle.Bind(5, int64_t{finished ? 1 : 0});
  const int rc = settle.Step();
  if (rc == SQLITE_DONE) return true;
  error = WriteFailure(rc);
  return false;
}

bool UserBase::Store(const UserRecord& record, bool only_if_new,
                     const CallerAccount& account, bool& exists,
                     std::string& error) {
  if (!Open(error)) return false;
  // Declared before the Use below, so it is destroyed after it: the statement is reset, and
  // outside a larger transaction its lock gone, before the next writer gets its turn.
  const WriteTurn turn(dir_, busy_timeout_);
  if (!turn.held()) {
    error = "cannot write " + path_ + ": " + turn.error();
    return false;
  }
  // One statement, so one transaction: the row is written whole or not at
  // all, and the write lock is held only while it is.
  Use write(only_if_new ? insert_new_ : upsert_);
  BindRow(*write, record);
  // Parameters 5 and 6 exist only in kInsertNew; kUpsert ends at 4.
  if (only_if_new) {
    BindTextOrNull(*write, 5, account.password_hash);
    BindTextOrNull(*write, 6, account.remote_address);
  }
  const int rc = write->Step();
  if (rc == SQLITE_DONE) {
    // DO NOTHING still ends with SQLITE_DONE when the name is taken, and the change count of 0 is
    // the only sign of it. `error` stays untouched, as this is an answer and not a failure.
    if (only_if_new && db_.Changes() == 0) {
      exists = true;
      return false;
    }
    return true;
  }
  error = WriteFailure(rc);
  return false;
}

// `sql` must be an UPDATE of one row with the folded name as ?1; `bind` fills the parameters from
// ?2 on. Unlike Store, this never makes a row.
bool UserBase::SetColumn(const char* sql, std::string_view name,
                         const std::function<void(Statement&)>& bind,
                         std::string& error) {
  if (!Open(error)) return false;
  const WriteTurn turn(dir_, busy_timeout_);
  if (!turn.held()) {
    error = "cannot write " + path_ + ": " + turn.error();
    return false;
  }
  std::string why;
  Statement update = db_.Prepare(sql, why);
  if (!update.is_prepared()) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  update.Bind(1, FoldName(name));
  bind(update);
  const int rc = update.Step();
  if (rc != SQLITE_DONE) {
    error = WriteFailure(rc);
    return false;
  }
  // SQLite counts a matched row as changed even if the new value equals the old, so 0 can only
  // mean that no row has this name.
  if (db_.Changes() == 0) {
    error = "cannot write " + path_ + ": there is no record of " +
            std::string(name);
    return false;
  }
  return true;
}

// An empty hash sets the column to NULL.
bool UserBase::SetPasswordHash(std::string_view name, const std::string& hash,
                               std::string& error) {
  return SetColumn(
      "UPDATE users SET password_hash = ?2 WHERE folded_name = ?1", name,
      [&](Statement& s) { BindTextOrNull(s, 2, hash); }, error);
}

bool UserBase::SetFinished(std::string_view name, std::string& error) {
  return SetColumn(
      "UPDATE users SET questionnaire_finished = 1 WHERE folded_name = ?1",
      name, [](Statement&) {}, error);
}

// Leaves application_address as it was at sign-up. CountNewCallers goes by that column, so a later
// call from elsewhere does not move the caller to another address's count.
bool UserBase::SetRemoteAddress(std::string_view name, std::string_view address,
                                std::string& error) {
  return SetColumn(
      "UPDATE users SET remote_address = ?2 WHERE folded_name = ?1", name,
      [&](Statement& s) { BindTextOrNull(s, 2, address); }, error);
}

bool UserBase::CountNewCallers(std::string_view address, int64_t since,
                               int& count, std::string& error) const {
  count = 0;
  if (!Open(error)) return false;
  std::string why;
  Statement query = db_.Prepare(
      "SELECT count(*) FROM users WHERE application_address = ?1 AND "
      "application_started >= ?2",
      why);
  if (!query.is_prepared()) {
    error = "cannot read " + path_ + ": " + why;
    return false;
  }
  query.Bind(1, address).Bind(2, since);
  // count(*) gives one row even when nothing matches, so any other result, SQLITE_DONE included,
  // is a failure.
  if (query.Step() != SQLITE_ROW) {
    error = "cannot read " + path_ + ": " + db_.LastError();
    return false;
  }
  count = sqlite3_column_int(query.get(), 0);
  return true;
}

// All or nothing for the database: a failure on the way rolls back every row, and the report is
// emptied because its counts would describe rows that are gone. Refused records are not failures;
// they are listed in the report and the rest goes in.
bool UserBase::Import(const std::string& file, bool replace,
                      ImportReport& report, std::string& error,
                      const Check& check,
                      const std::function<void(size_t)>& progress) {
  report = ImportReport();
  if (!Open(error)) return false;
  const WriteTurn turn(dir_, busy_timeout_);
  if (!turn.held()) {
    error = "cannot write " + path_ + ": " + turn.error();
    return false;
  }
  std::string why;
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    error = "cannot write " + path_ + ": " + why;
    return false;
  }
  if (!ImportLocked(file, replace, report, error, check, progress) ||
      !db_.Execute("COMMIT", why)) {
    // ImportLocked leaves its own reason in `error`; an empty one means the COMMIT failed. The
    // message is built before the ROLLBACK, which reuses `why`.
    if (error.empty()) error = "cannot write " + path_ + ": " + why;
    db_.Execute("ROLLBACK", why);
    report = ImportReport();
    return false;
  }
  return true;
}

// The caller must have begun the transaction and must commit it or roll it back. The statements
// used here join it, so a run that fails halfway leaves the undoing to Import or ImportOldBase.
bool UserBase::ImportLocked(const std::string& file, bool replace,
                            ImportReport& report, std::string& error,
                            const Check& check,
                            const std::function<void(size_t)>& progress) const {
  size_t index = 0;
  bool stored = true;
  auto each = [&](const UserRecord& record) {
    // Counts from 1 and includes records refused later, so the number in a refusal is the record's
    // place in the file.
    ++index;
    if (progress) progress(index);
    const std::string name = record.Name();
    const std::string where = "record " + std::to_string(index);
    if (name.empty()) {
      report.refused.push_back(where + " has no name");
      return true;
    }
    UserRecord there;
    std::string find_error;
    // Sees the rows stored earlier in this same transaction. If a file holds a name twice, an
    // identical second record counts as `same`, and a different one is refused or, with `replace`,
    // overwrites the first.
    const bool found = Find(name, there, find_error);
    if (!find_error.empty()) {
      error = find_error;
      // Notes the failure in `stored` as well as returning false, so the import fails at the end
      // even if ReadRecordFile itself reports success.
      return stored = false;
    }
    // Tested before `replace`, so importing the same file again changes nothing and refuses
    // nothing that went in unaltered.
    if (found && there == record) {
      ++report.same;
      return true;
    }
    if (found && !replace) {
      report.refused.push_back(where + ", " + name +
                               ": that name is already in the user base");
      return true;
    }
    // `check` is given the record in the base, not the one from the file, and decides whether that
    // may be overwritten. An empty answer allows it.
    if (found && check) {
      if (const std::string why = check(there); !why.empty()) {
        report.refused.push_back(where + ": " + why);
        return true;
      }
    }
    Use write(upsert_);
    BindRow(*write, record);
    if (write->Step() != SQLITE_DONE) {
      error = "cannot write " + path_ + ": " + db_.LastError();
      return stored = false;
    }
    ++(found ? report.replaced : report.added);
    return true;
  };
  std::string read_error;
  if (!ReadRecordFile(file, each, report.fragment, read_error,
                      &report.converted)) {
    error = read_error;
    return false;
  }
  return stored;
}

// Runs within Open whenever a users.dat is in the folder. A failure makes Open fail as well, so
// the board does not go on with a base that lacks its old users.
bool UserBase::ImportOldBase(std::string& error) const {
  const std::string old = dir_ + "users.dat";
  if (!platform::NameTaken(old)) return true;  // nothing to import
  std::string why;
  if (!db_.Execute("BEGIN IMMEDIATE", why)) {
    error = "cannot import " + old + " into " + path_ + ": " + why;
    return false;
  }
  // Another node may have imported it while this one waited for the lock.
  if (!platform::NameTaken(old)) return db_.Execute("COMMIT", why), true;
  ImportReport report;
  // Without `replace`, a row in the base wins over the file. If the file is read again at a later
  // start, callers whose records have changed since are refused and keep their newer data.
  if (!ImportLocked(old, false, report, error, nullptr, {}) ||
      !db_.Execute("COMMIT", why)) {
    if (error.empty()) error = why;
    error = "cannot import " + old + " into " + path_ + ": " + error;
    db_.Execute("ROLLBACK", why);
    return false;
  }
  // Committed first, renamed after: a crash between the two imports the
  // file again at the next start, and every record is then `same`.
  std::string done = old + ".imported";
  // Earlier imported files are not overwritten: with users.dat.imported taken, the next names
  // tried are users.dat.imported.2 and users.dat.imported.3.
  for (int n = 2; platform::NameTaken(done); ++n)
    done = old + ".imported." + std::to_string(n);
  platform::FileError rename_failed;
  // A failed rename is only noted and does not fail the opening, since the records are already
  // committed.
  const bool renamed = platform::RenameFile(old, done, rename_failed);
  if (!notes_) return true;
  notes_("board: " + old + " imported into " + path_ + " (" +
         std::to_string(report.added) + " added" +
         (report.same > 0
              ? ", " + std::to_string(report.same) + " there already"
              : "") +
         (report.converted > 0
              ? ", " + std::to_string(report.converted) +
                    " of an earlier version converted to two-digit years"
              : "") +
         ")" +
         (renamed ? "; the file is now " + done
                  : "; it cannot be renamed (" +
                        std::string(std::strerror(rename_failed.code)) + ")"));
  // A file of garbage (a disk image, zeros) refuses every record: the log
  // names the first few and counts the rest, never a line per record.
  constexpr size_t kRefusalsLogged = 10;
  // With 25 refusals, ten lines name a record each and one more line counts the other 15.
  for (size_t i = 0; i < report.refused.size() && i < kRefusalsLogged; ++i)
    notes_("board: " + old + ": " + report.refused[i] + "; not imported");
  if (report.refused.size() > kRefusalsLogged)
    notes_("board: " + old + ": " +
           std::to_string(report.refused.size() - kRefusalsLogged) +
           " more records not imported, for the same reasons or others; "
           "`nuvarion user import` lists every one");
  if (report.fragment > 0)
    notes_("board: " + old + " ends in a part-record of " +
           std::to_string(report.fragment) + " bytes; not imported");
  return true;
}

}  // namespace nuvarion::board
