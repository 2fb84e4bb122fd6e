// The user base: records found by name, saved by many nodes at once, kept
// byte for byte in users.db, and files of 1024-byte records imported.
#include "board/users/user_base.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/fake_clock_env.h"
#include "platform/fault_injecting_env.h"
#include "platform/file_access.h"
#include "tests/support/full_disk.h"
#include "tests/support/immutable_file.h"
#include "tests/support/peers.h"
#include "tests/support/scripted_host.h"
#include "tests/support/sqlite_open.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::OpenTestSqlite;
using nuvarion::testing::TempDir;

host::UserRecord Named(const std::string& name, uint8_t fill = 0) {
  host::UserRecord r;
  for (size_t i = 0; i < r.size(); ++i)
    r.data()[i] = static_cast<uint8_t>(fill + i * 7);
  r.SetName(name);
  return r;
}

std::string Bytes(const host::UserRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// One value of users.db read with SQLite itself, apart from the base.
std::string Column(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  std::string value = "(error)";
  if (OpenTestSqlite(db, &h, SQLITE_OPEN_READONLY) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_NULL)
        value = "NULL";
      else if (rc == SQLITE_ROW)
        value.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(s, 0)));
      else if (rc == SQLITE_DONE)
        value = "(none)";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(h);
  return value;
}

TEST(UserBase, KeepsTheRecordByteForByteBesideItsOwnColumns) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord ann = Named("Ann Caller"), bob = Named("Bob Caller", 3);
  ann.SetLong(0x380, 1700000000);  // first call
  ann.SetLong(0x384, 1700000500);  // last call
  bob.SetLong(0x380, 0);           // never called: no first call
  std::string error;
  ASSERT_TRUE(users.Save(ann, error)) << error;
  ASSERT_TRUE(users.Save(bob, error));
  ann.SetLevel(20);
  ann.SetLong(0x384, 1700009999);
  ASSERT_TRUE(users.Save(ann, error));

  const std::string db = dir.path() + "users.db";
  EXPECT_EQ(Column(db, "SELECT count(*) || '' FROM users"), "2");
  EXPECT_EQ(
      Column(db, "SELECT record FROM users WHERE folded_name = 'ann caller'"),
      Bytes(ann));
  EXPECT_EQ(
      Column(db,
             "SELECT first_call || ' ' || last_call FROM users WHERE id = 1"),
      "1700000000 1700009999");
  EXPECT_EQ(
      Column(db,
             "SELECT first_call FROM users WHERE folded_name = 'bob caller'"),
      "NULL");
  for (const char* later :
       {"password_hash", "questionnaire_finished", "remote_address"})
    EXPECT_EQ(
        Column(db, std::string("SELECT ") + later + " FROM users WHERE id = 1"),
        "NULL");
  EXPECT_EQ(Column(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(
      Column(
          db,
          "SELECT count(*) || '' FROM sqlite_master WHERE type = 'index' AND "
          "sql LIKE '%UNIQUE%folded_name%'"),
      "1");

  // Another process's connection sees what this one saved.
  UserBase other(dir.path());
  const struct {
    const char* typed;
    bool found;
  } lookups[] = {
      {"Ann Caller", true},     {"ANN CALLER", true},  {"ann caller", true},
      {" Ann   Caller ", true}, {"Ann\tCaller", true}, {"Ann Calle", false},
      {"Ann Callers", false},   {"AnnCaller", false},  {"", false}};
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.typed);
    host::UserRecord found;
    EXPECT_EQ(other.Find(l.typed, found, error), l.found);
    EXPECT_EQ(error, "");
    if (l.found) {
      EXPECT_EQ(Bytes(found), Bytes(ann));
    }
  }
}

TEST(UserBase, NodesSavingAtOnceLoseNothing) {
  TempDir dir;
  constexpr int kProcs = 16, kSaves = 10;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      UserBase users(dir.path());
      host::UserRecord r;
      r.SetName("Caller " + std::to_string(p));
      std::string error;
      for (int i = 1; i <= kSaves; ++i) {
        r.SetLevel(static_cast<int16_t>(i));
        if (!users.Save(r, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  UserBase users(dir.path());
  std::vector<host::UserRecord> all;
  std::string error;
  ASSERT_TRUE(users.LoadAll(all, error));
  ASSERT_EQ(all.size(), static_cast<size_t>(kProcs));
  for (const host::UserRecord& r : all)
    EXPECT_EQ(r.Level(), kSaves) << r.Name();
}

// Another process holds a write transaction open until told to end it.
class WriteHolder {
 public:
  explicit WriteHolder(const std::string& db) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      sqlite3* h = nullptr;
      char byte = 0;
      const bool held = OpenTestSqlite(db, &h) == SQLITE_OK &&
                        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
      if (::write(ready[1], held ? "1" : "0", 1) != 1 ||
          ::read(done[0], &byte, 1) < 0)
        ::_exit(1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    release_ = done[1];
    char byte = 0;
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
  }
  ~WriteHolder() {
    ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// The wait is timed on the fake clock: SQLite's busy handler sleeps
// through the Env, while the other writer is a real process on real files.
TEST(UserBase, ASaveWaitsForAnotherWriterOnlyUntilTheTimeout) {
  using std::chrono::milliseconds;
  TempDir dir;
  platform::FakeClockEnv env;
  platform::ScopedEnv scoped(env);
  auto now = [&] {
    return std::chrono::duration_cast<milliseconds>(env.clock().Elapsed());
  };
  UserBase users(dir.path());
  std::string error;
  ASSERT_TRUE(users.Open(error, milliseconds(300))) << error;
  host::UserRecord ann = Named("Ann Caller");
  ASSERT_TRUE(users.Save(ann, error)) << error;
  host::UserRecord changed = ann;
  changed.SetLevel(99);
  {
    WriteHolder other(dir.path() + "users.db");
    ASSERT_TRUE(other.held());
    auto start = now();
    EXPECT_FALSE(users.Save(changed, error));
    // The handler's steps are a millisecond at most.
    EXPECT_GE(now() - start, milliseconds(300));
    EXPECT_LE(now() - start, milliseconds(302));
    EXPECT_EQ(
        error,
        "cannot write " + dir.path() +
            "users.db: database is locked (another node held it past the 0.3 s "
            "wait)");
    bool exists = false;
    start = now();
    EXPECT_FALSE(users.Create(Named("Bob Caller"), exists, error));
    EXPECT_FALSE(exists);
    EXPECT_GE(now() - start, milliseconds(300));
    EXPECT_LE(now() - start, milliseconds(302));
    // Readers do not wait for the writer.
    host::UserRecord found;
    error.clear();
    start = now();
    ASSERT_TRUE(users.Find("Ann Caller", found, error)) << error;
    EXPECT_EQ(now(), start);
    EXPECT_EQ(found, ann);
  }
  host::UserRecord found;
  ASSERT_TRUE(users.Find("Ann Caller", found, error));
  EXPECT_EQ(found, ann) << "the refused save changed nothing";
  EXPECT_TRUE(users.Save(changed, error)) << error;
}

// A new caller's session stores the record when it is made, each answer
// in the journal, the record when the level changes, before a companion
// module and at the end: only the first and the last wait for the disk.
// The saves between are seen by another connection (the module's) at once
// all the same.
TEST(UserBase, ANewCallersSessionFlushesTwice) {
  TempDir dir;
  platform::FaultInjectingEnv env(platform::PosixEnv());
  platform::ScopedEnv scoped(env);
  UserBase users(dir.path());
  std::string error;
  ASSERT_TRUE(users.Save(Named("Old Caller"), error)) << error;
  env.faults().ResetCounts();
  ASSERT_TRUE(users.Save(Named("Old Caller", 1), error)) << error;
  const std::int64_t one_flush = env.Count(platform::EnvCall::kSync);
  ASSERT_GT(one_flush, 0);

  env.faults().ResetCounts();
  host::UserRecord ann = Named("Ann Caller");
  bool exists = false;
  ASSERT_TRUE(users.Create(ann, exists, error)) << error;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(users.SaveJournalAnswer(
        "Ann Caller", JournalAnswer{"Your city", i, "Springfield"}, i, error))
        << error;
  }
  ann.SetLevel(20);
  ASSERT_TRUE(users.SaveForNow(ann, error)) << error;
  ann.SetLevel(21);
  ASSERT_TRUE(users.SaveForNow(ann, error)) << error;
  {
    UserBase module(dir.path());
    host::UserRecord seen;
    ASSERT_TRUE(module.Find("Ann Caller", seen, error)) << error;
    EXPECT_EQ(seen, ann);
    std::vector<JournalAnswer> journal;
    ASSERT_TRUE(module.LoadJournal("Ann Caller", journal, error)) << error;
    EXPECT_EQ(journal.size(), 3u);
  }
  EXPECT_EQ(env.Count(platform::EnvCall::kSync), one_flush)
      << "only the creation flushed so far";
  ann.SetLevel(22);
  ASSERT_TRUE(users.SaveSettled(ann, true, error)) << error;
  EXPECT_EQ(env.Count(platform::EnvCall::kSync), 2 * one_flush);
  users.Close();
  EXPECT_EQ(Column(dir.path() + "users.db",
                   "SELECT questionnaire_finished || '/' || "
                   "length(record) FROM users WHERE folded_name = "
                   "'ann caller'"),
            "1/1024");
  host::UserRecord stored;
  ASSERT_TRUE(users.Find("Ann Caller", stored, error)) << error;
  EXPECT_EQ(stored, ann);
  // A later run that does not finish keeps the flag.
  ASSERT_TRUE(users.SaveSettled(ann, false, error)) << error;
  users.Close();
  EXPECT_EQ(Column(dir.path() + "users.db",
                   "SELECT questionnaire_finished FROM users WHERE "
                   "folded_name = 'ann caller'"),
            "1");
}

TEST(UserBase, CreateNeverTakesOverAnExistingName) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord first, second, found;
  first.SetName("New Caller");
  first.SetLevel(10);
  second.SetName("NEW  CALLER");
  second.SetLevel(99);
  bool exists = true;
  std::string error;
  ASSERT_TRUE(users.Create(first, exists, error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_FALSE(users.Create(second, exists, error));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(users.Find("new caller", found, error));
  EXPECT_EQ(found.Level(), 10);
}

// The board's columns: set with the new row or later, kept apart from the
// record (a save of the record leaves them alone), read back by name.
TEST(UserBase, KeepsTheBoardsColumnsBesideTheRecord) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord ann =
      Named("J\x9Argen Kr\x8Emer");  // Jürgen Krämer in code page 437
  ann.SetLong(0x380, 1700000000);
  bool exists = false;
  std::string error;
  CallerAccount created;
  created.password_hash = "$y$hash";
  created.remote_address = "192.0.2.7";
  ASSERT_TRUE(users.Create(ann, exists, error, created)) << error;
  const std::string db = dir.path() + "users.db";
  EXPECT_EQ(
      Column(db, "SELECT password_hash || ' ' || remote_address FROM users"),
      "$y$hash 192.0.2.7");
  EXPECT_EQ(Column(db, "SELECT questionnaire_finished FROM users"), "NULL");

  ann.SetLevel(20);
  ASSERT_TRUE(users.Save(ann, error)) << error;
  ASSERT_TRUE(users.SetFinished("J\x9Argen Kr\x8Emer", error)) << error;
  ASSERT_TRUE(
      users.SetRemoteAddress("j\x9Argen kr\x84mer", "2001:db8::1", error))
      << error;
  host::UserRecord found;
  CallerAccount account;
  // Upper case over code page 437 letters too: Ü is 0x9A, Ä 0x8E.
  ASSERT_TRUE(users.FindAccount("J\x9ARGEN KR\x8EMER", found, account, error))
      << error;
  EXPECT_EQ(found.Level(), 20);
  EXPECT_EQ(account.password_hash, "$y$hash");
  EXPECT_TRUE(account.finished);
  EXPECT_EQ(account.remote_address, "2001:db8::1");
  EXPECT_EQ(Column(db, "SELECT questionnaire_finished || '' FROM users"), "1");

  ASSERT_TRUE(users.SetPasswordHash("j\x81rgen kr\x84mer", "$y$other", error))
      << error;
  ASSERT_TRUE(users.FindAccount("j\x81rgen kr\x84mer", found, account, error));
  EXPECT_EQ(account.password_hash, "$y$other");

  EXPECT_FALSE(users.SetFinished("Nobody Here", error));
  EXPECT_NE(error.find("there is no record of Nobody Here"), std::string::npos)
      << error;
  error.clear();
  EXPECT_FALSE(users.FindAccount("Nobody Here", found, account, error));
  EXPECT_EQ(error, "");
}

// New rows by address and first call: what the limit per hour counts.
TEST(UserBase, CountsNewCallersOfOneAddressSinceATime) {
  TempDir dir;
  UserBase users(dir.path());
  const struct {
    const char* name;
    uint32_t first_call;
    const char* address;
  } rows[] = {{"A", 1000, "192.0.2.7"},
              {"B", 2000, "192.0.2.7"},
              {"C", 3000, "192.0.2.7"},
              {"D", 3000, "192.0.2.70"},
              {"E", 3000, ""}};
  for (const auto& r : rows) {
    host::UserRecord rec;
    rec.SetName(r.name);
    rec.SetLong(0x380, r.first_call);
    bool exists = false;
    std::string error;
    CallerAccount account;
    account.remote_address = r.address;
    ASSERT_TRUE(users.Create(rec, exists, error, account)) << error;
  }
  const struct {
    const char* address;
    int64_t since;
    int count;
  } cases[] = {{"192.0.2.7", 0, 3},    {"192.0.2.7", 2000, 2},
               {"192.0.2.7", 2001, 1}, {"192.0.2.7", 3001, 0},
               {"192.0.2.70", 0, 1},   {"192.0.2.8", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.since));
    int count = -1;
    std::string error;
    ASSERT_TRUE(users.CountNewCallers(c.address, c.since, count, error))
        << error;
    EXPECT_EQ(count, c.count);
  }
}

// A base SQLite must not be given: each is refused at once, naming the file.
TEST(UserBase, RefusesABaseThatIsNoRegularFile) {
  const struct {
    const char* file;
    const char* kind;  // "dir", "fifo", "full"
    const char* says;
  } cases[] = {
      {"users.db", "dir", "users.db: Is a directory"},
      {"users.db", "full", "users.db cannot be read: it is a device"},
      {"users.db", "fifo", "users.db cannot be read: it is a FIFO"},
      {"users.db-wal", "fifo", "users.db-wal cannot be written: it is a FIFO"},
      {"users.db-journal", "fifo",
       "users.db-journal cannot be written: it is a FIFO"},
      {"users.db-wal", "dir", "cannot open "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind);
    TempDir dir;
    const std::string path = dir.path() + c.file;
    const std::string kind = c.kind;
    const int made = kind == "dir"    ? ::mkdir(path.c_str(), 0755)
                     : kind == "fifo" ? ::mkfifo(path.c_str(), 0644)
                                      : ::nuvarion::testing::MakeFullDisk(path);
    ASSERT_EQ(made, 0);
    UserBase users(dir.path());
    std::string error;
    host::UserRecord found;
    EXPECT_FALSE(users.Find("Ann Caller", found, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(users.Save(Named("Ann Caller"), error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// A WAL that takes no write (immutable, which root cannot override): the
// base reads, and a save fails whole.
TEST(UserBase, ASaveTheDiskRefusesFailsAndChangesNothing) {
  TempDir dir;
  host::UserRecord ann = Named("Ann Caller");
  std::string error;
  {
    UserBase users(dir.path());
    ASSERT_TRUE(users.Save(ann, error)) << error;
  }
  ASSERT_FALSE(dir.Exists("users.db-wal")) << "the last connection checkpoints";
  host::UserRecord found, changed = ann;
  changed.SetLevel(50);
  {
    testing::ImmutableFile wal(dir.path() + "users.db-wal");
    REQUIRE_PEER(wal.made(),
                 "the file system of TMPDIR keeps no immutable attribute");
    UserBase users(dir.path());
    ASSERT_TRUE(users.Find("Ann Caller", found, error)) << error;
    EXPECT_FALSE(users.Save(changed, error));
    EXPECT_EQ(error, "cannot write " + dir.path() +
                         "users.db: attempt to write a readonly "
                         "database");
  }
  UserBase after(dir.path());
  ASSERT_TRUE(after.Find("Ann Caller", found, error)) << error;
  EXPECT_EQ(found, ann);
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

// users.db holds every caller's password hash: it and the WAL and shared
// memory beside it (which SQLite makes with the database's own mode) are
// for the board's owner, or its group, whatever the umask.
TEST(UserBase, ItsFilesAreForTheBoardAloneWhateverTheUmask) {
  platform::CreationAccess group;
  std::string error;
  ASSERT_TRUE(platform::AccessForGroup("daemon", group, error)) << error;
  const struct {
    const char* name;
    platform::CreationAccess access;
    mode_t mode;
    gid_t gid;
  } cases[] = {{"owner", {}, 0600, 0}, {"Group = daemon", group, 0660, 1}};
  const mode_t old_mask = ::umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetCreationAccess(c.access);
    TempDir dir;
    UserBase users(dir.path());
    ASSERT_TRUE(users.Save(Named("Ann Caller"), error)) << error;
    for (const char* file : {"users.db", "users.db-wal", "users.db-shm"}) {
      SCOPED_TRACE(file);
      struct stat st;
      ASSERT_EQ(::stat((dir.path() + file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(st.st_gid, c.gid);
    }
  }
  ::umask(old_mask);
  platform::SetCreationAccess({});
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

// The listing by name is what a lookup of each name finds: the row's own
// folded name, also for a record renamed since, and no row without a state
// the board knows.
TEST(UserBase, ApplicationsByNameAreWhatEachLookupFinds) {
  TempDir dir;
  UserBase users(dir.path());
  std::string error;
  bool exists = false;
  for (const char* name : {"Ann Caller", "Bob Caller", "Old Name", "Cy"})
    ASSERT_TRUE(users.Create(Named(name), exists, error)) << error;
  ApplicationState state;
  ASSERT_TRUE(users.FinishApplication("Bob Caller", false, 1000, state, error))
      << error;
  host::UserRecord before;
  ASSERT_EQ(
      users.Change(
          "Old Name", nullptr,
          [](host::UserRecord& r) { r.SetName("New Name"); }, before, error),
      ChangeOutcome::kDone)
      << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(OpenTestSqlite(dir.path() + "users.db", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "UPDATE users SET application_state = 'lost' WHERE "
                         "folded_name = 'cy'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  std::vector<std::string> listed;
  ASSERT_TRUE(users.ListApplicationsByName(
      [&](std::string_view name, const ApplicationInfo& a) {
        listed.push_back(std::string(name) + " " +
                         ApplicationStateName(a.state));
        ApplicationInfo found;
        std::string why;
        EXPECT_TRUE(users.FindApplication(name, found, why)) << name << why;
        EXPECT_EQ(found.state, a.state);
        EXPECT_EQ(found.started, a.started);
        EXPECT_EQ(found.finished, a.finished);
        return true;
      },
      error))
      << error;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"ann caller incomplete",
                                              "bob caller pending",
                                              "old name incomplete"}));
  ApplicationInfo none;
  EXPECT_FALSE(users.FindApplication("New Name", none, error));
  EXPECT_FALSE(users.FindApplication("Cy", none, error));

  // The sink stops the listing.
  int calls = 0;
  EXPECT_TRUE(users.ListApplicationsByName(
      [&](std::string_view, const ApplicationInfo&) { return ++calls < 2; },
      error));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace nuvarion::board
