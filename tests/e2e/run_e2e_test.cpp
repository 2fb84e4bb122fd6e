// `nuvarion run` end to end on a demo board: the wiring between the board
// and the module.
#include <gtest/gtest.h>

#include "board/nodes/node_lock.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

TEST(RunCommand, BoardThatCannotStartExitsTwoWithOneLine) {
  TempDir empty;
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"run", "--board", empty.path(), "--user", "X"}, "board.ini"},
      {{"run", "--board", empty.path() + "nope", "--user", "X"},
       "board directory"},
      {{"run", "--user", "X"}, "--board"},
      {{"run", "--board", empty.path()}, "--user"},
      {{"run", "--board", empty.path(), "--user", "X", "--bogus"}, "--bogus"},
      {{"run", "--board", empty.path(), "--user", "X", "--today", "2026-02-30"},
       "--today"},
      {{"run", "--board", empty.path(), "--user", "X", "--node", "0"},
       "--node"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NuvarionBinary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, "");
    EXPECT_EQ(r.exit_code, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(RunCommand, WholeRunLeavesRecordLogAndNoTemporaryFiles) {
  TestBoard board;
  ProcessResult r =
      board.Run("Ann Caller", DemoAnswers(), {"--today", "2026-01-31"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Raw output is the module's bytes only: the header as the module draws it.
  EXPECT_EQ(r.out.find("\x0C\x03Nuvarion 2.20\xE1"
                       "1\x07\n"),
            0u)
      << Visible(r.out.substr(0, 60));
  EXPECT_FALSE(board.files().Exists("node1/NUVARION.TMP"));
  EXPECT_FALSE(board.files().Exists("userdoes.1"));

  ProcessResult show =
      board.Nuvarion({"user", "show", "--board", board.dir(), "ann caller"});
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("Level            20\n"), std::string::npos)
      << show.out;
  EXPECT_NE(show.out.find("City             12345 Springfield\n"),
            std::string::npos);
  // EXPDATE=3 from 31 January: the end of April.
  EXPECT_NE(show.out.find("Expires          2026-04-30\n"), std::string::npos)
      << show.out;

  ProcessResult dump =
      board.Nuvarion({"user", "dump", "--board", board.dir(), "Ann Caller"});
  ASSERT_EQ(dump.out.size(), 1024u);
  EXPECT_EQ(dump.out.substr(4, 10), "Ann Caller");

  const std::string log = board.Log();
  EXPECT_NE(log.find("node 1  NUVARION: No language file defined for \n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("node 1  NUVARION: Using default -> " + board.dir() +
                     "NUVARION\n"),
            std::string::npos);
}

TEST(RunCommand, EndOfInputIsAHangUpThatKeepsTheRecord) {
  TestBoard board;
  // Three answers, then the caller is gone.
  ProcessResult r =
      board.Run("Bob Caller", "Bob\nStreet 2\n12345 Town\n", {"--node", "2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = board.Log();
  EXPECT_NE(log.find("node 2  board: caller hung up"), std::string::npos)
      << log;
  EXPECT_NE(log.find("session of Bob Caller ended (caller hung up"),
            std::string::npos);
  ProcessResult show =
      board.Nuvarion({"user", "show", "--board", board.dir(), "Bob Caller"});
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("Level            10\n"), std::string::npos);
  // The node is free again and the next caller can take it.
  ProcessResult again = board.Run("Cy Caller", DemoAnswers(), {"--node", "2"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

TEST(RunCommand, LanguageOfANewCallerChoosesTheLanguageFile) {
  TestBoard board;
  ProcessResult r = board.Run("Dora Anruferin",
                              "Dora\nWeg 1\n10115 Berlin\nde\n030 1234\n\n\n",
                              {"--language", "Deutsch"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Ihr wirklicher Name"), std::string::npos);
  EXPECT_EQ(board.Log().find("No language file defined"), std::string::npos);
}

TEST(RunCommand, NamesFromTheCommandLineAreStoredInCodePage437) {
  TestBoard board;
  ProcessResult r = board.Run("J\xC3\xBCrgen", DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ProcessResult dump =
      board.Nuvarion({"user", "dump", "--board", board.dir(), "J\xC3\xBCrgen"});
  EXPECT_EQ(dump.out.substr(4, 7), std::string("J\x81rgen\0", 7));
  // The welcome message, the last body of the run, greets the caller by name.
  EXPECT_NE(board.files().Read("node1/MSGTMP").find("Hello J\x81rgen,"),
            std::string::npos);

  ProcessResult bad = board.Run("Evil\x1b[2J", DemoAnswers());
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("control character"), std::string::npos);
}

TEST(UserCommand, UnknownCallerAndBadUsage) {
  TestBoard board;
  EXPECT_EQ(board.Nuvarion({"user", "show", "--board", board.dir(), "Nobody"})
                .exit_code,
            1);
  EXPECT_EQ(board.Nuvarion({"user", "list", "--board", board.dir(), "Nobody"})
                .exit_code,
            2);
}

}  // namespace
}  // namespace nuvarion::testing

namespace nuvarion::testing {
namespace {

// A board directory with a non-ASCII name is logged as its name on disk:
// each byte of a log line is turned into UTF-8 once, paths included.
TEST(RunCommand, TheBoardDirectoryIsLoggedAsNamed) {
  TempDir dir;
  const std::string board = dir.path() + "b\xC3\xBC";
  ASSERT_EQ(RunProcess({NuvarionBinary(), "init", board}, "").exit_code, 0);
  // No welcome template: the module logs the path it looked for.
  std::remove((board + "/text/WELCOME.TXT").c_str());
  const ProcessResult r =
      RunProcess({NuvarionBinary(), "run", "--board", board, "--user",
                  "Ann Caller", "--raw", "--fast"},
                 DemoAnswers());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = dir.Read("b\xC3\xBC/system.log");
  EXPECT_NE(log.find(board + "/NUVARION"), std::string::npos) << log;
  EXPECT_EQ(log.find("b\xE2\x94\x9C\xE2\x95\x9D"), std::string::npos) << log;
}

}  // namespace
}  // namespace nuvarion::testing

namespace nuvarion::testing {
namespace {

// A caller turned away because every node is busy leaves a line in the log.
TEST(RunCommand, ACallerTurnedAwayAsBusyIsLogged) {
  TestBoard board;
  std::string ini = board.files().Read("board.ini");
  ini.replace(ini.find("Nodes = 4"), 9, "Nodes = 1");
  board.files().Write("board.ini", ini);
  board::NodeLock held;
  std::string error;
  ASSERT_TRUE(held.Acquire(board.dir(), 1, 1, error)) << error;
  const ProcessResult r =
      board.Nuvarion({"run", "-b", board.dir(), "--user", "Ann Caller",
                      "--node", "auto", "--raw", "--fast"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(board.Log().find(" node 0  board: a call turned away, the board "
                             "is busy: "),
            std::string::npos)
      << board.Log();
}

}  // namespace
}  // namespace nuvarion::testing
