// What the sysop sees of a board: the log and the commands in UTF-8 with
// control bytes escaped, and records of earlier versions brought to
// two-digit years once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/pty.h"

namespace nuvarion::testing {
namespace {

// A user record as an earlier version stored it: 1024 bytes, the name at
// offset 4, the level at 96, the expiry day, month and year at 868 to 870
// (the year counted from 1900) and the board-only byte 908 still zero.
std::string OldRecord(const std::string& name, uint8_t exp_year) {
  std::string r(1024, '\0');
  r.replace(4, name.size(), name);
  r[96] = 20;
  r[868] = 22;
  r[869] = 3;
  r[870] = static_cast<char>(exp_year);
  return r;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(SysopView, RecordsOfAnEarlierVersionAreConvertedOnceAndLogged) {
  TestBoard board;
  board.files().Write(
      "users.dat", OldRecord("Old Caller", 126) + OldRecord("Old Timer", 99));

  ProcessResult r =
      board.Run("New Caller", DemoAnswers(), {"--today", "2026-01-31"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string line =
      "board: " + board.dir() + "users.dat imported into " + board.dir() +
      "users.db (2 added, 2 of an earlier version converted to "
      "two-digit years); the file is now " +
      board.dir() + "users.dat.imported\n";
  EXPECT_EQ(Count(board.Log(), line), 1u) << board.Log();

  auto dump = [&](const char* name) {
    return board.Nuvarion({"user", "dump", "--board", board.dir(), name}).out;
  };
  std::string bytes = dump("Old Caller");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[870], 26);
  EXPECT_EQ(bytes[908], 1);
  bytes = dump("Old Timer");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[870], 99);
  EXPECT_EQ(bytes[908], 1);
  // The new caller: made by this version, expiry three months from 31 January.
  bytes = dump("New Caller");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes[868], 30);
  EXPECT_EQ(bytes[869], 4);
  EXPECT_EQ(bytes[870], 26);
  EXPECT_EQ(bytes[908], 1);

  // Once: the next start finds nothing to convert.
  ASSERT_EQ(board.Run("Old Caller", DemoAnswers(), {"--today", "2026-02-01"})
                .exit_code,
            0);
  EXPECT_EQ(Count(board.Log(), "converted to two-digit years"), 1u);

  ProcessResult show =
      board.Nuvarion({"user", "show", "--board", board.dir(), "Old Timer"});
  EXPECT_NE(show.out.find("Expires          1999-03-22\n"), std::string::npos)
      << show.out;
}

TEST(SysopView, WelcomeMessageShowsATwoDigitYear) {
  TestBoard board;
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers(), {"--today", "2026-01-31"})
                .exit_code,
            0);
  const std::string draft = board.files().Read("node1/MSGTMP");
  EXPECT_NE(draft.find("04/30/26"), std::string::npos) << draft;
  EXPECT_EQ(draft.find("/126"), std::string::npos);
}

TEST(SysopView, LogAndUserShowAreUtf8WithControlBytesEscaped) {
  TestBoard board;
  ASSERT_EQ(board.Run("J\xC3\xBCrgen", DemoAnswers()).exit_code, 0);
  EXPECT_NE(board.Log().find("board: new caller J\xC3\xBCrgen\n"),
            std::string::npos)
      << board.Log();
  EXPECT_EQ(board.Log().find('\x81'), std::string::npos);

  // A damaged record: an escape sequence in the city field (offset 150).
  std::string bytes =
      board.Nuvarion({"user", "dump", "--board", board.dir(), "J\xC3\xBCrgen"})
          .out;
  ASSERT_EQ(bytes.size(), 1024u);
  bytes.replace(150, 12, "M\x81nchen\x1b[2J\x07");
  board.files().Write("damaged.usr", bytes);
  ASSERT_EQ(board
                .Nuvarion({"user", "import", "--board", board.dir(),
                           "--replace", board.dir() + "damaged.usr"})
                .exit_code,
            0);
  ProcessResult show =
      board.Nuvarion({"user", "show", "--board", board.dir(), "J\xC3\xBCrgen"});
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("Name             J\xC3\xBCrgen\n"),
            std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("City             M\xC3\xBCnchen\\x1b[2J\\x07"),
            std::string::npos)
      << show.out;
  EXPECT_EQ(show.out.find('\x1b'), std::string::npos);
}

TEST(SysopView, SettingsTheRecordCannotHoldStopTheBoardWithOneLine) {
  const struct {
    const char* from;
    std::string to;
    const char* says;
  } cases[] = {
      {"SysopName = Alex Sysop", "SysopName = " + std::string(36, 'S'),
       "board.ini: SysopName is 36 characters long; at most 35 fit the board's "
       "record\n"},
      {"PexDir = pex", "PexDir = /" + std::string(80, 'p'),
       " characters long as a full path; at most 80 fit the board's record\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    TestBoard board;
    std::string ini = board.files().Read("board.ini");
    ASSERT_NE(ini.find(c.from), std::string::npos);
    ini.replace(ini.find(c.from), std::string(c.from).size(), c.to);
    board.files().Write("board.ini", ini);
    ProcessResult r = board.Run("Ann Caller", DemoAnswers());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(board.files().Exists("users.dat"));
  }
}

TEST(SysopView, UserShowSaysWhenThereIsNoExpiryOrNoDate) {
  TestBoard board;
  struct Case {
    const char* name;
    uint8_t day, month, year;
    const char* shown;
  } cases[] = {
      {"No Expiry", 0, 0, 0, "Expires          no expiry\n"},
      {"Leap Day", 29, 2, 28, "Expires          2028-02-29\n"},
      {"Bad Day", 30, 2, 27,
       "Expires          not a date (day 30, month 2, year byte 27)\n"},
      {"Bad Month", 1, 13, 27,
       "Expires          not a date (day 1, month 13, year byte 27)\n"},
  };
  std::string base;
  for (const Case& c : cases) {
    std::string r = OldRecord(c.name, c.year);
    r[868] = static_cast<char>(c.day);
    r[869] = static_cast<char>(c.month);
    r[908] = 1;  // two-digit years already
    base += r;
  }
  board.files().Write("cases.usr", base);
  ASSERT_EQ(board
                .Nuvarion({"user", "import", "--board", board.dir(),
                           board.dir() + "cases.usr"})
                .exit_code,
            0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult show =
        board.Nuvarion({"user", "show", "--board", board.dir(), c.name});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find(c.shown), std::string::npos) << show.out;
  }
}

TEST(SysopView, UserDumpRefusesATerminal) {
  TestBoard board;
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code, 0);
  Pty pty;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pty.slave(), 1);
    ::execl(NuvarionBinary().c_str(), "nuvarion", "user", "dump", "--board",
            board.dir().c_str(), "Ann Caller", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Piped, the same command gives the record's 1024 bytes.
  ProcessResult dump =
      board.Nuvarion({"user", "dump", "--board", board.dir(), "Ann Caller"});
  EXPECT_EQ(dump.exit_code, 0);
  EXPECT_EQ(dump.out.size(), 1024u);
}

}  // namespace
}  // namespace nuvarion::testing
