// `nuvarion check` through the real program.
#include <gtest/gtest.h>

#include <algorithm>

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
            "\"text/WELCOME.TXT\",\"text/"
            "WILLKOMM.TXT\"],\"errors\":0,\"warnings\":0,\"problems\":[]}\n");
}

TEST(CheckCommandTest, ProblemsGiveExitOne) {
  TestBoard board;
  board.WriteIni("NUVARION.INI",
                 "MSGTO=Alex Sysop\n"
                 "MSGTYPE=E\n"
                 "Question1=Your name\n");
  ProcessResult r = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.out,
      "error    NUVARION.INI: MSGAREA is not set, so every run ends before "
      "the first question.\n"
      "warning  NUVARION.INI line 3: \"Question1\" is not read: keys must be "
      "written exactly, letter case included. Write question1.\n"
      "1 error, 1 warning in board.ini and NUVARION.INI.\n");
  r = board.Nuvarion({"check", "--json", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(
      r.out.find(
          "{\"severity\":\"warning\",\"file\":\"NUVARION.INI\",\"line\":3,"
          "\"key\":\"Question1\","),
      std::string::npos)
      << r.out;
}

// A board that cannot be read is still one JSON object for a script, with
// that as its one error, and exit 2.
TEST(CheckCommandTest, AnUnreadableBoardIsStillJson) {
  TestBoard board;
  for (const std::string& dir :
       {board.dir() + "missing/", std::string("/dev/null/")}) {
    SCOPED_TRACE(dir);
    ProcessResult r = board.Nuvarion({"check", "--board", dir, "--json"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(
        r.out.rfind("{\"files\":[],\"errors\":1,\"warnings\":0,"
                    "\"problems\":[{\"severity\":\"error\",\"file\":\"\","
                    "\"line\":0,\"key\":\"\",\"text\":\"The board cannot be "
                    "read: ",
                    0),
        0u)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(".\"}]}\n")) << r.out;
    EXPECT_NE(r.err.find("cannot read the board"), std::string::npos);
  }
}

// A board.ini with three faults: check lists all three with their lines and
// reads on; run refuses to start with the first, in the same words.
TEST(CheckCommandTest, EveryFaultOfBoardIniIsListedAndRunRefusesWithItsLine) {
  TestBoard board;
  std::string ini = board.files().Read("board.ini");
  ini.replace(ini.find("IdleSeconds = 300"), 17, "IdleSeconds = 5min");
  ini.replace(ini.find("Kind = net\r\n"), 10, "Kind = netmail");
  ini += "[Area 1]\r\nBase = msgbase/again\r\n";
  board.files().Write("board.ini", ini);
  auto line_of = [&](const std::string& part, bool last = false) {
    const size_t at = last ? ini.rfind(part) : ini.find(part);
    return std::to_string(
        1 + std::count(ini.begin(), ini.begin() + static_cast<long>(at), '\n'));
  };
  const std::string idle =
      "board.ini line " + line_of("IdleSeconds") +
      ": IdleSeconds must be a whole number from 0 to 86400, not \"5min\"";
  ProcessResult r = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.out.find("error    " + idle + ": the board does not start.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("error    board.ini line " + line_of("Kind = netmail") +
                       ": [Area 3] Kind must be local, echo or net, not "
                       "\"netmail\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("error    board.ini line " + line_of("[Area 1]", true) +
                       ": area 1 is defined twice"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("3 errors"), std::string::npos) << r.out;

  r = board.Run("Ann Caller", "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find(board.dir() + idle + "\n"), std::string::npos) << r.err;
}

// init --sysop names the sysop in every file that needs the name, so the
// board it lays out checks clean; a name the record cannot hold is refused.
TEST(CheckCommandTest, InitNamesTheSysopEverywhere) {
  TempDir dir;
  ProcessResult r = RunProcess(
      {NuvarionBinary(), "init", dir.path() + "b", "--sysop", "Jörg Müller"},
      "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* file : {"b/board.ini", "b/NUVARION.INI", "b/NUVDEU.INI"}) {
    const std::string text = dir.Read(file);
    EXPECT_EQ(text.find("Alex Sysop"), std::string::npos) << file;
    EXPECT_NE(text.find("Jörg Müller"), std::string::npos) << file;
  }
  r = RunProcess({NuvarionBinary(), "check", "-b", dir.path() + "b"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  r = RunProcess({NuvarionBinary(), "init", dir.path() + "c", "--sysop",
                  std::string(36, 'x')},
                 "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("at most 35"), std::string::npos) << r.err;
}

// What a script gets: Python's own json module reads the report.
TEST(CheckCommandTest, JsonIsOneObjectThatJsonLoadReads) {
  TestBoard board;
  std::string ini = board.files().Read("board.ini");
  ini.replace(ini.find("SysopName"), 9, "SysopNmae");
  board.files().Write("board.ini", ini);
  ProcessResult r = board.Nuvarion({"check", "--board", board.dir(), "--json"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  board.files().Write("check.json", r.out);
  const ProcessResult read =
      RunProcess({"/usr/bin/env", "python3", "-c",
                  "import json, sys\n"
                  "report = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                  "p = report['problems'][0]\n"
                  "print(report['errors'], report['warnings'], "
                  "report['files'][0], p['severity'],\n"
                  "      p['file'], p['line'], p['key'], p['text'][:34])\n",
                  board.dir() + "check.json"},
                 "");
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.out,
            "1 0 board.ini error board.ini 3 SysopNmae \"SysopNmae\" is not a "
            "key the board\n")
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
