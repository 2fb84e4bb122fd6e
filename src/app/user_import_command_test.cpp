// `nuvarion user import`: what the sysop sees, and the exit status that
// tells a script whether everything went in.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

std::string Record(const std::string& name, char level) {
  std::string bytes(1024, '\0');
  bytes.replace(4, name.size(), name);
  bytes[0x60] = level;
  bytes[908] = 1;  // years already two-digit, as this version writes them
  return bytes;
}

TEST(UserImportCommand, ImportsEveryWholeRecordAndReportsWhatItLeftOut) {
  TestBoard board;
  const std::string d = board.dir();
  board.files().Write("a.usr", Record("Ann Caller", 20));
  board.files().Write("cut.dat", Record("Bob Caller", 30) +
                                     Record("Cy Caller", 40).substr(0, 1000));
  ProcessResult r = board.Nuvarion(
      {"user", "import", "--board", d, d + "a.usr", d + "cut.dat"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, d + "a.usr: 1 imported\n" + d + "cut.dat: 1 imported\n");
  EXPECT_EQ(r.err, "nuvarion user import: " + d +
                       "cut.dat ends in a part-record of 1000 bytes "
                       "(not a whole 1024); not imported\n");
  EXPECT_EQ(board.Nuvarion({"user", "dump", "--board", d, "bob caller"}).out,
            Record("Bob Caller", 30));

  // Whole files, names already there byte for byte: nothing to say, exit 0.
  r = board.Nuvarion({"user", "import", "--board", d, d + "a.usr"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, d + "a.usr: 0 imported, 1 there already\n");

  // One file that cannot be read leaves the others imported.
  board.files().Write("b.usr", Record("Di\x1b[2J Caller", 50));
  r = board.Nuvarion(
      {"user", "import", "--board", d, d + "missing.usr", d + "b.usr"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nuvarion user import: cannot open " + d +
                       "missing.usr: No such file or "
                       "directory; nothing of " +
                       d + "missing.usr imported\n");
  EXPECT_EQ(r.out, d + "b.usr: 1 imported\n");
  board.files().Write("b2.usr", Record("di\x1b[2j caller", 60));
  r = board.Nuvarion({"user", "import", "--board", d, d + "b2.usr"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "nuvarion user import: " + d +
                       "b2.usr: record 1, di\\x1B[2j caller: that name "
                       "is already in the user base; not imported (--replace "
                       "takes the file's "
                       "record)\n");
  r = board.Nuvarion(
      {"user", "import", "--board", d, "--replace", d + "b2.usr"});
  EXPECT_EQ(r.exit_code, 0) << r.err;

  // Each file in the system log, in one line: what it added, replaced and
  // refused (and what it left out).
  const std::string log = board.Log();
  for (const std::string& line :
       {"sysop: user import of " + d +
            "a.usr: 1 added, 0 replaced, 0 refused\n",
        "sysop: user import of " + d +
            "cut.dat: 1 added, 0 replaced, 0 refused, a part-record of 1000 "
            "bytes left out\n",
        "sysop: user import of " + d +
            "a.usr: 0 added, 0 replaced, 0 refused, 1 there already\n",
        "sysop: user import of " + d +
            "missing.usr: nothing imported: cannot "
            "open " +
            d + "missing.usr: No such file or directory\n",
        "sysop: user import of " + d +
            "b2.usr: 0 added, 0 replaced, 1 refused\n",
        "sysop: user import of " + d +
            "b2.usr: 0 added, 1 replaced, 0 refused\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

// The users.dat of an earlier version goes into the base on the first
// start, and its callers are known callers from then on.
TEST(UserImportCommand, TheFirstRunImportsAnOldUsersDat) {
  TestBoard board;
  const std::string d = board.dir();
  board.files().Write("users.dat", Record("Ann Caller", 20));
  ProcessResult r = board.Run("Ann Caller", "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(board.Log().find("board: " + d + "users.dat imported into " + d +
                             "users.db (1 added); the file is now " + d +
                             "users.dat.imported\n"),
            std::string::npos)
      << board.Log();
  EXPECT_EQ(board.Log().find("new caller"), std::string::npos) << board.Log();
  EXPECT_FALSE(board.files().Exists("users.dat"));
  const std::string dump =
      board.Nuvarion({"user", "dump", "--board", d, "Ann Caller"}).out;
  ASSERT_EQ(dump.size(), 1024u);
  EXPECT_EQ(dump[0x388], 1) << "calls";
}

}  // namespace
}  // namespace nuvarion::testing
