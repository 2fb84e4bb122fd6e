// `nuvarion user list`, `user set` and `user delete` as the sysop runs them:
// the real binary on a board made by `nuvarion init`.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/nodes/node_lock.h"
#include "tests/support/board_fixture.h"
#include "tests/support/sqlite_open.h"

namespace nuvarion::testing {
namespace {

// The record layout's own numbers: name at 4, level at 0x60, the expiry's
// day, month and year byte at 868 to 870, the first call at 0x380, the
// two-digit-year mark at 908.
std::string Record(const std::string& name, uint16_t level,
                   uint32_t first_call) {
  std::string bytes(1024, '\0');
  bytes.replace(4, name.size(), name);
  bytes[0x60] = static_cast<char>(level & 0xFF);
  bytes[0x61] = static_cast<char>(level >> 8);
  for (int i = 0; i < 4; ++i)
    bytes[0x380 + i] = static_cast<char>(first_call >> (8 * i));
  bytes[908] = 1;
  return bytes;
}

class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
  }
  ~ScopedTz() { old_ ? ::setenv("TZ", old_->c_str(), 1) : ::unsetenv("TZ"); }

 private:
  std::optional<std::string> old_;
};

// Four callers, added in an order other than that of their first calls:
// one whose first call the base does not know, one a second before
// 2026-01-01 with a code page 437 letter (0x81, u umlaut) and an escape
// sequence in the name, and two after it. Ann finished the questionnaire,
// Bob did not (0), the others have no mark (NULL).
class UserAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.files().Write("callers.dat",
                         Record("Bob Caller", 30, 1773578096) +
                             Record("Ann Caller", 20, 1767225600) +
                             Record("Cy Caller", 32767, 0) +
                             Record("J\x81rgen \x1b[2J", 5, 1767225599));
    ProcessResult r = User({"import", "--board", d(), d() + "callers.dat"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Sql("UPDATE users SET questionnaire_finished = 1 WHERE folded_name = 'ann "
        "caller';"
        "UPDATE users SET questionnaire_finished = 0 WHERE folded_name = 'bob "
        "caller';");
  }

  const std::string& d() const { return board_.dir(); }
  ProcessResult User(std::vector<std::string> args) const {
    args.insert(args.begin(), "user");
    return board_.Nuvarion(args);
  }
  void Sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(OpenTestSqlite(d() + "users.db", &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message),
              SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  ScopedTz tz_{"UTC"};
  TestBoard board_;
};

// A table line: the name column is 35 characters wide.
std::string Line(const std::string& name, size_t shown,
                 const std::string& rest) {
  return name + std::string(35 - shown, ' ') + rest + "\n";
}

TEST_F(UserAdmin, ListsInTheOrderOfTheFirstCallInEveryFormat) {
  const std::string header =
      Line("Name", 4, "  Level  First call           Finished");
  const std::string cy =
      Line("Cy Caller", 9, "  32767  unknown              no");
  const std::string jurgen =
      Line("J\xC3\xBCrgen \\x1b[2J", 14, "      5  2025-12-31 23:59:59  no");
  const std::string ann =
      Line("Ann Caller", 10, "     20  2026-01-01 00:00:00  yes");
  const std::string bob =
      Line("Bob Caller", 10, "     30  2026-03-15 12:34:56  no");
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"list", "--board", d()}, 0, header + cy + jurgen + ann + bob, ""},
      {{"list", "--board", d(), "--format", "text"},
       0,
       header + cy + jurgen + ann + bob,
       ""},
      // From the first second of the day: Jurgen's call a second before is out.
      {{"list", "--board", d(), "--since", "2026-01-01"},
       0,
       header + ann + bob,
       ""},
      {{"list", "--board", d(), "--since=2026-01-02"}, 0, header + bob, ""},
      {{"list", "--board", d(), "--since", "2026-03-16"},
       0,
       "No caller's first call is on or after 2026-03-16.\n",
       ""},
      {{"list", "--board", d(), "--format", "csv", "--since", "2025-12-31"},
       0,
       "name,level,first_call,finished\r\n"
       "J\xC3\xBCrgen \\x1b[2J,5,2025-12-31 23:59:59,no\r\n"
       "Ann Caller,20,2026-01-01 00:00:00,yes\r\n"
       "Bob Caller,30,2026-03-15 12:34:56,no\r\n",
       ""},
      {{"list", "--board", d(), "--format", "csv", "--since", "2027-01-01"},
       0,
       "name,level,first_call,finished\r\n",
       ""},
      {{"list", "--board", d(), "--format", "jsonl", "--since", "2026-01-01"},
       0,
       "{\"name\":\"Ann Caller\",\"level\":20,\"first_call\":\"2026-01-01 "
       "00:00:00\","
       "\"finished\":true}\n"
       "{\"name\":\"Bob Caller\",\"level\":30,\"first_call\":\"2026-03-15 "
       "12:34:56\","
       "\"finished\":false}\n",
       ""},
      {{"list", "--board", d(), "--format", "jsonl", "--since", "2027-01-01"},
       0,
       "",
       ""},
      {{"list", "--board", d(), "--format", "json", "--since", "2027-01-01"},
       0,
       "[]\n",
       ""},
      {{"list", "--board", d(), "--format", "xml"},
       2,
       "",
       "nuvarion user list: --format wants text, csv, json or jsonl, not "
       "\"xml\"\n"},
      {{"list", "--board", d(), "--since", "2026-1-1"},
       2,
       "",
       "nuvarion user list: --since wants a real date as YYYY-MM-DD, not "
       "\"2026-1-1\"\n"},
      {{"list", "--board", d(), "Ann"},
       2,
       "",
       "nuvarion user list: unexpected argument \"Ann\" (see nuvarion user "
       "list --help)\n"},
      {{"list"},
       2,
       "",
       "nuvarion user list: --board DIR is required (see nuvarion user list "
       "--help)\n"},
      {{"lsit", "--board", d()},
       2,
       "",
       "nuvarion user: unknown command \"lsit\"; did you mean \"list\"?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 3 ? c.args[3] : "") + " " +
                 (c.args.size() > 4 ? c.args[4] : ""));
    const ProcessResult r = User(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// What a JSON reader makes of the output, line by line, names in ASCII.
std::string ReadByPython(const std::string& script, const std::string& input) {
  const ProcessResult r = RunProcess({"/usr/bin/python3", "-c", script}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST_F(UserAdmin, JsonIsOneArrayThatJsonLoadReadsAndJsonLinesOneObjectALine) {
  const std::string each =
      "for r in rows: print(ascii(r['name']), r['level'], r['first_call'], "
      "r['finished'])\n";
  const std::string expected =
      "'Cy Caller' 32767 None False\n"
      "'J\\xfcrgen \\x1b[2J' 5 2025-12-31 23:59:59 False\n"
      "'Ann Caller' 20 2026-01-01 00:00:00 True\n"
      "'Bob Caller' 30 2026-03-15 12:34:56 False\n";
  const ProcessResult json = User({"list", "--board", d(), "--format", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(
      ReadByPython("import json, sys\nrows = json.load(sys.stdin)\n" + each,
                   json.out),
      expected);
  const ProcessResult lines =
      User({"list", "--board", d(), "--format", "jsonl"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  EXPECT_EQ(
      ReadByPython(
          "import json, sys\nrows = [json.loads(l) for l in sys.stdin]\n" +
              each,
          lines.out),
      expected);
}

TEST_F(UserAdmin, AListThatCannotBeReadOrWrittenSaysSo) {
  ProcessResult r = RunProcess(
      {"/bin/sh", "-c",
       NuvarionBinary() + " user list --board " + d() + " >/dev/full"},
      "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nuvarion user list: cannot write the output\n");
  // No base to read: nothing on standard output, not even half a JSON array.
  TestBoard other;
  other.files().Write("users.db/x", "");
  for (const char* format : {"json", "text"}) {
    r = other.Nuvarion(
        {"user", "list", "--board", other.dir(), "--format", format});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nuvarion user list: cannot open " + other.dir() +
                         "users.db: Is a directory\n");
  }
  r = other.Nuvarion({"user", "delete", "--board", other.dir(), "Ann Caller"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nuvarion user delete: cannot open " + other.dir() +
                       "users.db: Is a directory\n");
}

std::string Field(const std::string& show, const std::string& label) {
  const size_t at = show.find(label + std::string(17 - label.size(), ' '));
  if (at == std::string::npos) return "(no " + label + " line)";
  const size_t start = at + 17;
  return show.substr(start, show.find('\n', start) - start);
}

TEST_F(UserAdmin, SetChangesLevelAndExpiryAndShowShowsThem) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
    std::string level;  // what `user show` says afterwards
    std::string expires;
  } steps[] = {
      {{"set", "--board", d(), "--level", "50", "ann caller"},
       0,
       "Ann Caller: level 50 (was 20)\n",
       "",
       "50",
       "no expiry"},
      {{"set", "--board", d(), "--level", "32767", "--expires", "2079-12-31",
        "Ann Caller"},
       0,
       "Ann Caller: level 32767 (was 50), expiry 2079-12-31 (was none)\n",
       "",
       "32767",
       "2079-12-31"},
      {{"set", "--board", d(), "--expires", "none", "Ann  Caller"},
       0,
       "Ann Caller: expiry none (was 2079-12-31)\n",
       "",
       "32767",
       "no expiry"},
      {{"set", "--board", d(), "--level=0", "--expires=1980-01-01",
        "Ann Caller"},
       0,
       "Ann Caller: level 0 (was 32767), expiry 1980-01-01 (was none)\n",
       "",
       "0",
       "1980-01-01"},
      // Refused whole: nothing of a line with one bad value is done.
      {{"set", "--board", d(), "--level", "32768", "--expires", "none",
        "Ann Caller"},
       2,
       "",
       "nuvarion user set: --level wants a security level from 0 to 32767, not "
       "\"32768\"\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--level", "-1", "Ann Caller"},
       2,
       "",
       "nuvarion user set: --level wants a security level from 0 to 32767, not "
       "\"-1\"\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--level", "10", "--expires", "2080-01-01",
        "Ann Caller"},
       2,
       "",
       "nuvarion user set: --expires wants a date as YYYY-MM-DD from "
       "1980-01-01 to "
       "2079-12-31, or none, not \"2080-01-01\"\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--expires", "2026-02-30", "Ann Caller"},
       2,
       "",
       "nuvarion user set: --expires wants a date as YYYY-MM-DD from "
       "1980-01-01 to "
       "2079-12-31, or none, not \"2026-02-30\"\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "Ann Caller"},
       2,
       "",
       "nuvarion user set: --level N, --expires DATE or --reset-password is "
       "required (see nuvarion user set --help)\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--level", "10"},
       2,
       "",
       "nuvarion user set: NAME is missing (see nuvarion user set --help)\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--level", "10", "Ann Caller", "Bob Caller"},
       2,
       "",
       "nuvarion user set: unexpected argument \"Bob Caller\" (see nuvarion "
       "user set --help)\n",
       "0",
       "1980-01-01"},
      {{"set", "--board", d(), "--level", "10", "Ann Callerr"},
       1,
       "",
       "nuvarion user set: no user named Ann Callerr\n",
       "0",
       "1980-01-01"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.out + s.err);
    const ProcessResult r = User(s.args);
    EXPECT_EQ(r.exit_code, s.exit_code);
    EXPECT_EQ(r.out, s.out);
    EXPECT_EQ(r.err, s.err);
    const ProcessResult show = User({"show", "--board", d(), "Ann Caller"});
    EXPECT_EQ(Field(show.out, "Level"), s.level);
    EXPECT_EQ(Field(show.out, "Expires"), s.expires);
  }
  // The bytes themselves: level word at 0x60, expiry day, month and year
  // byte (two digits) at 868 to 870; the rest of the record as imported.
  const std::string dump = User({"dump", "--board", d(), "Ann Caller"}).out;
  std::string expected = Record("Ann Caller", 0, 1767225600);
  expected[868] = 1;
  expected[869] = 1;
  expected[870] = 80;
  EXPECT_EQ(dump, expected);
  // Every change is in the log, with what it was before.
  const std::string log = board_.Log();
  EXPECT_NE(log.find("node 0  sysop: Ann Caller: level 50 (was 20)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find(
          "node 0  sysop: Ann Caller: level 0 (was 32767), expiry 1980-01-01 "
          "(was none)\n"),
      std::string::npos)
      << log;
  // The other callers are as they were.
  EXPECT_EQ(User({"dump", "--board", d(), "Bob Caller"}).out,
            Record("Bob Caller", 30, 1773578096));
}

TEST_F(UserAdmin, DeleteRemovesTheCallerAndShowThenKnowsNoSuchUser) {
  ProcessResult r = User({"delete", "--board", d(), "j\xC3\x9Crgen \x1b[2j"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "J\xC3\xBCrgen \\x1b[2J deleted from the user base (level 5, first "
            "call 2025-12-31 "
            "23:59:59)\n");
  EXPECT_NE(board_.Log().find(
                "node 0  sysop: J\xC3\xBCrgen \\x1b[2J deleted from the user "
                "base (level 5, first call 2025-12-31 23:59:59)\n"),
            std::string::npos)
      << board_.Log();
  r = User({"show", "--board", d(), "J\xC3\xBCrgen \x1b[2J"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nuvarion user: no user named J\xC3\xBCrgen \\x1B[2J\n");
  r = User({"delete", "--board", d(), "J\xC3\xBCrgen \x1b[2J"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "nuvarion user delete: no user named J\xC3\xBCrgen \\x1B[2J\n");
  r = User({"delete", "--board", d()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "nuvarion user delete: NAME is missing (see nuvarion user delete "
            "--help)\n");
  EXPECT_EQ(User({"list", "--board", d(), "--format", "csv"}).out,
            "name,level,first_call,finished\r\n"
            "Cy Caller,32767,,no\r\n"
            "Ann Caller,20,2026-01-01 00:00:00,yes\r\n"
            "Bob Caller,30,2026-03-15 12:34:56,no\r\n");
  // A new caller of that name starts afresh.
  r = board_.Run("Bob Caller", "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(User({"delete", "--board", d(), "bob caller"}).exit_code, 0);
  EXPECT_EQ(User({"show", "--board", d(), "Bob Caller"}).exit_code, 1);
}

// A session saves the caller's record when the call ends: a change made
// while the caller is on line would be undone by it, a deleted caller
// brought back. So the caller on line is left alone, and only that caller.
TEST_F(UserAdmin, TheCallerOnLineIsNeitherChangedNorDeleted) {
  board::NodeLock node;
  std::string error;
  ASSERT_TRUE(node.Acquire(d(), 4, 3, error)) << error;
  node.SetCaller("ANN CALLER");
  const std::string before = User({"dump", "--board", d(), "Ann Caller"}).out;
  const std::string log_before = board_.Log();
  ProcessResult r =
      User({"set", "--board", d(), "--level", "90", "Ann Caller"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "nuvarion user set: Ann Caller is on line now on node 3; change "
            "the record "
            "once the call has ended\n");
  r = User({"delete", "--board", d(), "ann caller"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "nuvarion user delete: Ann Caller is on line now on node 3; change the "
      "record once the call has ended\n");
  EXPECT_EQ(User({"dump", "--board", d(), "Ann Caller"}).out, before);
  EXPECT_EQ(board_.Log(), log_before);  // nothing changed, nothing logged
  r = User({"set", "--board", d(), "--level", "90", "Bob Caller"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
}  // namespace nuvarion::testing
