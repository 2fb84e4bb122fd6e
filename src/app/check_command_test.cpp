// `nuvarion check` through the real program.
#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

TEST(CheckCommandTest, DemoBoardIsClean) {
  TestBoard board;
  ProcessResult r = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "No problems found in board.ini, NUVARION.INI, NUVDEU.INI, "
            "text/WELCOME.TXT and text/WILLKOMM.TXT.\n");
  r = board.Nuvarion({"check", "--board", board.dir(), "--json"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "{\"files\":[\"board.ini\",\"NUVARION.INI\",\"NUVDEU.INI\","
            "\"text/WELCOME.TXT\",\"text/WILLKOMM.TXT\"],\"errors\":0,\"warnings\":0,\"problems\":[]}\n");
}

TEST(CheckCommandTest, ProblemsGiveExitOne) {
  TestBoard board;
  board.WriteIni("NUVARION.INI",
                 "MSGTO=Alex Sysop\n"
                 "MSGTYPE=E\n"
                 "Question1=Your name\n");
  ProcessResult r = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out,
            "error    NUVARION.INI: MSGAREA is not set, so every run ends before "
            "the first question.\n"
            "warning  NUVARION.INI line 3: \"Question1\" is not read: keys must be "
            "written exactly, letter case included. Write question1.\n"
            "1 error, 1 warning in board.ini and NUVARION.INI.\n");
  r = board.Nuvarion({"check", "--json", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("{\"severity\":\"warning\",\"file\":\"NUVARION.INI\",\"line\":3,"
                       "\"key\":\"Question1\","),
            std::string::npos)
      << r.out;
}

TEST(CheckCommandTest, UnreadableBoardOrBadUsageGiveExitTwo) {
  TempDir empty;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "--board", empty.path()},
        std::vector<std::string>{"check", "--board", empty.path() + "missing"},
        std::vector<std::string>{"check"},
        std::vector<std::string>{"check", "--board", empty.path(), "--xml"}}) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> argv = {NuvarionBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = RunProcess(argv, "");
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

}  // namespace
}  // namespace nuvarion::testing
