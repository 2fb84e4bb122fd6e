// The board's users: DIR/users.db, an SQLite database of one row per
// caller. The row holds the caller's 1024-byte record exactly as it is laid
// out (host/records.h) beside the board's own columns: the name folded for
// the index every lookup goes through, first and last call, and the
// password hash, questionnaire-finished flag and remote address, which stay
// NULL until the board has them.
//
// The database is in WAL mode: readers never wait for a writer, and a save
// is one transaction that writes one row. A writer waits for another
// node's write at most the busy timeout (half a minute unless the board
// says otherwise); past it the save fails with a reason and the session
// keeps the record in the bad-mail folder.
//
// Files of 1024-byte records (a users.dat of an earlier version, a kept
// .usr) are an import format: a users.dat found beside the database is
// imported when the base is first opened and renamed users.dat.imported.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/users/sqlite_db.h"
#include "host/records.h"
#include "platform/file.h"

namespace nuvarion::board {

inline constexpr std::chrono::milliseconds kUserBaseBusyTimeout =
    platform::kDefaultLockWait;

// What an import did with the records of one file.
struct ImportReport {
  size_t added = 0;
  size_t replaced = 0;  // names already there, taken over (only when asked)
  size_t same = 0;      // already there byte for byte: nothing to do
  std::vector<std::string> refused;  // names already there with another record
  size_t fragment = 0;  // bytes after the last whole record, not imported
  size_t converted =
      0;  // records of an earlier version whose years were converted
};

// One caller as `nuvarion user list` shows it.
struct ListedCaller {
  host::UserRecord record;
  int64_t first_call =
      0;  // seconds since 1970; 0 when the base does not know it
  bool finished = false;  // the questionnaire was finished (NULL counts as not)
};

// What a change the sysop makes to one caller came to.
enum class ChangeOutcome {
  kDone,
  kNoSuchUser,
  kRefused,  // the check said no: nothing was written
  kFailed,   // the base could not be read or written: nothing was written
};

// Where a new caller's application is (user_applications.cpp). kNone: the
// row has none (a record imported from a file of records).
enum class ApplicationState {
  kNone,
  kIncomplete,
  kPending,
  kApproved,
  kDenied
};

// "incomplete", "pending", "approved", "denied"; "" for kNone.
const char* ApplicationStateName(ApplicationState state);
// The state of that name; kNone for any other text.
ApplicationState ApplicationStateNamed(std::string_view name);

// A caller's application as the user base keeps it.
struct ApplicationInfo {
  ApplicationState state = ApplicationState::kNone;
  int64_t started = 0;     // the sign-up, seconds since 1970
  int64_t finished = 0;    // the questionnaire's end (became pending); 0: not
  int64_t settled = 0;     // approved or denied then; 0: not settled
  std::string settled_by;  // "sysop", "auto" (Validation = auto), or a name
  std::string reason;      // why it was denied
  std::string address;     // where the caller signed up from; "" unknown
  bool told = false;       // the caller has read the outcome
};

// The board's own columns of a caller's row, beside the record.
struct CallerAccount {
  std::string password_hash;  // crypt(3) form (password.h); "" when none is set
  bool finished = false;      // a questionnaire of this caller ran to its end
  std::string remote_address;  // where the caller last called from; "" unknown
  ApplicationInfo application;
  // A password reset by the sysop: the hash of the one-time code the caller
  // must type before choosing a new password, and when it stops counting.
  std::string reset_code_hash;
  int64_t reset_expires = 0;
  int64_t first_call = 0;
  int64_t last_call = 0;
};

// How many new callers one address may make (UserBase::Create).
struct NewCallerLimit {
  int per_hour = 0;   // 0: no limit
  int64_t since = 0;  // sign-ups from this time on count (seconds since 1970)
  int made = 0;       // counted: sign-ups from the address since then
  bool reached = false;
};

// What the wrong passwords given for a name, or from an address, came to
// (logon_failures.cpp).
struct WrongPasswords {
  int failures = 0;          // in a row, the last within the lockout time
  int64_t locked_until = 0;  // seconds since 1970; 0: not locked
};

// One answer of the journal: saved the moment the caller gave it.
struct JournalAnswer {
  std::string question;  // as the caller's screen showed it, code page 437
  int occurrence = 0;    // 0 for the first question of that text, 1 ...
  std::string answer;
};

// A caller's application with their name and record, as listings see it.
struct ListedApplication {
  host::UserRecord record;
  ApplicationInfo application;
};

// What the sysop settles an application with (UserBase::Settle).
struct Settlement {
  bool approve = true;
  std::string by;      // who settled it, for the row and the log
  int64_t when = 0;    // seconds since 1970
  std::string reason;  // a denial's
  // Applied to the record in the same transaction (an approval's preset).
  std::function<void(host::UserRecord&)> edit;
};

class UserBase {
 public:
  using Notes = std::function<void(const std::string&)>;
  // A check of the sysop's change (Change, Remove, Import).
  using Check = std::function<std::string(const host::UserRecord&)>;

  // `dir` is the board directory, ending with '/'. `notes` receives one
  // line for each thing the first-start import did (nullptr: none wanted).
  explicit UserBase(std::string dir, Notes notes = nullptr);
  UserBase(const UserBase&) = delete;
  UserBase& operator=(const UserBase&) = delete;

  // Opens DIR/users.db, making it when it is missing, and imports a
  // users.dat lying beside it. DIR/users.db must be a regular file (or not
  // there yet): a folder, FIFO or device is refused before SQLite sees it.
  // Every other function opens the base this way, with the default wait,
  // when it is not open yet. False with a one-line reason naming the file.
  bool Open(std::string& error, std::chrono::milliseconds busy_timeout =
                                    kUserBaseBusyTimeout) const;

  // Opens the base for the sysop's reading tools (`user list`, `user
  // show`): as Open does when users.db can be written; on a read-only
  // mount (or a users.db this process may not write) it is opened
  // read-only, SQLite's mode=ro, or immutable=1 when even its shared
  // memory cannot be made there, and nothing is ever written: no first-start
  // import, no index, no WAL. Only Find, FindAccount, List and LoadAll may
  // follow then. False with a one-line reason naming the file.
  bool OpenForReading(std::string& error) const;

  // Finalizes the statements and closes the connection, so that the WAL is
  // checkpointed and its files are gone before the caller of this says the
  // session is over. Any later call opens the base again.
  void Close();

  // Finds a caller by name, letter case ignored (FoldName). False when
  // there is none or the base cannot be read (then `error` says why).
  bool Find(std::string_view name, host::UserRecord& out,
            std::string& error) const;

  // Find, with the board's columns of the row as well.
  bool FindAccount(std::string_view name, host::UserRecord& out,
                   CallerAccount& account, std::string& error) const;

  // Stores the record under its name, replacing the record of that name or
  // adding a new one. False with a reason when it cannot be saved.
  bool Save(const host::UserRecord& record, std::string& error);

  // Save, for a record the session saves again at its end (SaveSettled):
  // written and seen by every node (a companion module) at once, without
  // waiting for the disk. The session's settled save makes it lasting with
  // its own flush, so a new caller costs two flushed commits however often
  // the record is stored between them.
  bool SaveForNow(const host::UserRecord& record, std::string& error);

  // The session's last save: the record, and the questionnaire-finished
  // flag when `finished` (a flag set before stays set), in one transaction.
  bool SaveSettled(const host::UserRecord& record, bool finished,
                   std::string& error);

  // Stores a new caller's record, unless a record of that name exists by
  // the time the write lock is held: then `exists` is set and nothing is
  // written. So two nodes logging on with one new name never share a row.
  // The password hash and address of `account` go into the same row, in the
  // same transaction (its `finished` is not: a new caller has not finished).
  // With `limit`, the new callers from the account's address since
  // `limit->since` are counted in that transaction too: at `per_hour` or
  // more, nothing is written and `limit->reached` is set.
  bool Create(const host::UserRecord& record, bool& exists, std::string& error,
              const CallerAccount& account = {},
              NewCallerLimit* limit = nullptr);

  // Set one of the board's columns in the row of `name`. False with a
  // reason when it cannot be written or there is no such row.
  bool SetPasswordHash(std::string_view name, const std::string& hash,
                       std::string& error);
  bool SetFinished(std::string_view name, std::string& error);
  bool SetRemoteAddress(std::string_view name, std::string_view address,
                        std::string& error);

  // How many callers signed up at `since` or later from `address`: the
  // address stored at sign-up (application_address), which later calls from
  // elsewhere do not change.
  bool CountNewCallers(std::string_view address, int64_t since, int& count,
                       std::string& error) const;

  // The number doors know the caller by (the record number of DOOR.SYS
  // and DOOR32.SYS): the row's id, found through the name index, so it
  // costs the same on ten callers as on a million, and stays the caller's
  // while others are removed. False when there is no such caller or the
  // base cannot be read (then `error` says why).
  bool RecordNumber(std::string_view name, int64_t& number,
                    std::string& error) const;

  // Every record, in the order they were added.
  bool LoadAll(std::vector<host::UserRecord>& out, std::string& error) const;

  // Adds the records of a file of 1024-byte records, in one transaction.
  // A name already in the base is refused (listed in the report) unless
  // `replace`; a record identical to the stored one counts as `same`.
  // A trailing part-record is reported, never stored. False with a reason
  // when the file cannot be read or the base cannot be written: then
  // nothing of the file is stored.
  // With `replace`, `check` sees each record about to be replaced (as
  // stored, the write lock held): a non-empty answer refuses that record
  // with the answer as the reason. `progress`, when given, hears the count
  // of records read so far.
  bool Import(const std::string& file, bool replace, ImportReport& report,
              std::string& error, const Check& check = nullptr,
              const std::function<void(size_t)>& progress = {});

  // Hands every caller to `sink` in the order of their first call (callers
  // whose first call is not known first), those whose first call is before
  // `since` (seconds since 1970; 0: none) left out. Rows are read one at a
  // time, so memory stays the same however many callers there are. `sink`
  // returns false to stop early. False with a reason when the base cannot
  // be read.
  bool List(int64_t since, const std::function<bool(const ListedCaller&)>& sink,
            std::string& error) const;

  // The sysop's changes to one caller, each in one write transaction. The
  // check runs while the write lock is held, on the record as stored:
  // a non-empty answer is the reason to refuse, and nothing is written.
  // Change hands the record to `edit`, which may change anything but the
  // name; `before` receives the record as it was. Remove deletes the row.
  ChangeOutcome Change(std::string_view name, const Check& check,
                       const std::function<void(host::UserRecord&)>& edit,
                       host::UserRecord& before, std::string& reason);
  ChangeOutcome Remove(std::string_view name, const Check& check,
                       host::UserRecord& removed, std::string& reason);

  // A session's end: writes onto the row as it is now only the fields of
  // `mine` that differ from `read` (the record as the session read it), in
  // one write transaction, so that what the sysop changed meanwhile stays.
  // kNoSuchUser when the row is gone (deleted meanwhile): nothing is made.
  // `finished` notes the questionnaire finished in the same transaction, so
  // that a new caller's session flushes twice in all.
  ChangeOutcome SaveChanges(const host::UserRecord& read,
                            const host::UserRecord& mine, bool finished,
                            std::string& error);

  // --- Wrong passwords (logon_failures.cpp) ---------------------------------
  // The failures noted under `key` ("name:" and the folded name, or
  // "address:" and the address); none when nothing is noted.
  bool FindWrongPasswords(const std::string& key, WrongPasswords& out,
                          std::string& error) const;
  // One more wrong password under `key` at `now`, in one write transaction:
  // the count starts again when the last one is more than `lockout_seconds`
  // old; at `tries` the key is locked until `now + lockout_seconds`.
  bool NoteWrongPassword(const std::string& key, int64_t now, int tries,
                         int64_t lockout_seconds, WrongPasswords& out,
                         std::string& error);
  // A right password: the count under `key` is forgotten.
  bool ForgetWrongPasswords(const std::string& key, std::string& error);

  // --- Applications (user_applications.cpp) ---------------------------------
  // The questionnaire of `name` ran to its end: an incomplete application
  // becomes pending, or approved by the board itself with `auto_approve`.
  // `state` is the application's state afterwards (kNone: the row has none).
  bool FinishApplication(std::string_view name, bool auto_approve, int64_t now,
                         ApplicationState& state, std::string& error);
  // Approves or denies an incomplete or pending application, and edits the
  // record, in one write transaction. kNoSuchUser also for a row without an
  // application; kRefused (reason set) when it is settled already or the
  // check says no.
  ChangeOutcome Settle(std::string_view name, const Settlement& settlement,
                       const Check& check, host::UserRecord& before,
                       ApplicationInfo& was, std::string& reason);
  // The caller has read the outcome (approved callers are told once).
  bool MarkOutcomeTold(std::string_view name, std::string& error);
  // Every application in `state` (kNone: every one), oldest sign-up first.
  bool ListApplications(
      ApplicationState state,
      const std::function<bool(const ListedApplication&)>& sink,
      std::string& error) const;
  // Every application with the folded name FindApplication finds it by
  // (the row's own, which a record's later edit does not change), for a
  // reader of many: one query in place of one a caller. `sink` returns
  // false to stop.
  bool ListApplicationsByName(
      const std::function<bool(std::string_view folded_name,
                               const ApplicationInfo&)>& sink,
      std::string& error) const;
  // The application of one caller; false with "" in `error` when none.
  bool FindApplication(std::string_view name, ApplicationInfo& out,
                       std::string& error) const;
  // One read transaction over the lookups between these two, so a listing
  // that asks for every report in a base takes SQLite's locks once, not per
  // lookup. End it before waiting on anything outside (a pipe's reader): an
  // open read transaction holds back the checkpoint of every writer.
  bool BeginReading(std::string& error) const;
  void EndReading() const;

  // The journal: each answer is stored on its own the moment it is given,
  // replacing an earlier answer to the same question.
  bool SaveJournalAnswer(std::string_view name, const JournalAnswer& answer,
                         int position, std::string& error);
  // The answers journaled for `name`, in the order they were last asked.
  bool LoadJournal(std::string_view name, std::vector<JournalAnswer>& out,
                   std::string& error) const;

  // Clears the password and stores the hash of a one-time code instead.
  bool SetResetCode(std::string_view name, const std::string& code_hash,
                    int64_t expires, std::string& error);
  // The caller chose a new password after the code: the code is spent.
  bool ReplacePasswordAfterReset(std::string_view name, const std::string& hash,
                                 std::string& error);

  // Removes the callers whose application is still incomplete and whose
  // last call (or sign-up) is before `before`, their journal with them,
  // except those `keep` names (a caller on line). Each one removed is
  // handed to `removed`.
  bool RemoveAbandoned(
      int64_t before, const std::function<bool(const std::string&)>& keep,
      const std::function<void(const ListedApplication&)>& removed,
      std::string& error);

  const std::string& path() const { return path_; }

 private:
  std::string WriteFailure(int rc) const;
  // Runs `write` (true when it wrote) with commits that do not wait for the
  // disk, then puts flushed commits back.
  bool Unflushed(const std::function<bool()>& write, std::string& error);
  int Migrate(std::string& error) const;
  bool Store(const host::UserRecord& record, bool only_if_new,
             const CallerAccount& account, bool& exists, std::string& error);
  bool SetColumn(const char* sql, std::string_view name,
                 const std::function<void(Statement&)>& bind,
                 std::string& error);
  int SetUp(std::string& error) const;  // an SQLite result code
  bool ImportOldBase(std::string& error) const;
  bool EnsureFirstCallIndex(std::string& error) const;
  ChangeOutcome ChangeRow(std::string_view name, const Check& check,
                          const std::function<void(host::UserRecord&)>* edit,
                          host::UserRecord& before, std::string& reason,
                          bool calls = false, bool finished = false);
  bool ImportLocked(const std::string& file, bool replace, ImportReport& report,
                    std::string& error, const Check& check,
                    const std::function<void(size_t)>& progress) const;

  std::string dir_;
  std::string path_;
  Notes notes_;
  mutable std::chrono::milliseconds busy_timeout_ = kUserBaseBusyTimeout;
  mutable Database db_;
  mutable Statement find_;
  mutable Statement upsert_;
  mutable Statement insert_new_;
  mutable Statement find_application_;  // prepared at its first use
  mutable bool read_only_ = false;      // opened by OpenForReading, read-only
};

// `stored` with each field where `mine` differs from `read` taken from
// `mine`. A field is one of the record's known fields (the expiry's date and
// level as one), or a run of bytes between two of them.
host::UserRecord MergeChanges(const host::UserRecord& read,
                              const host::UserRecord& mine,
                              const host::UserRecord& stored);

// The form of a name the index holds, so that a lookup finds a caller
// however the name is typed: runs of blanks and tabs as one blank, none at
// either end (as the logon tidies a typed name), ASCII letters in lower
// case (code page 437 letters too, cp437_case.h), every other byte as it is.
std::string FoldName(std::string_view name);

// Names compare without regard to letter case (code page 437 letters,
// cp437_case.h).
bool SameName(std::string_view a, std::string_view b);

}  // namespace nuvarion::board
