// `nuvarion door` refuses what a sysop has to mend before any caller can
// use the door: one line on standard error and in the log, exit 2, and
// nothing taken (no node, no record).
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

std::vector<std::string> NodeLocks(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir((dir + "nodes").c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  return names;
}

TEST(DoorCommand, RefusesAWrongSetupWithOneLineAndTakesNothing) {
  TestBoard board;
  const std::string dir = board.dir();
  const std::string door32 =
      "0\r\n0\r\n0\r\nHost\r\n1\r\nAnn Caller\r\nAnnie\r\n10\r\n30\r\n1\r\n";
  board.files().Write("door32-node9.sys", door32 + "9\r\n");
  board.files().Write("door32-node2.sys", door32 + "2\r\n");
  board.files().Write("door32-pipe.sys",
                      "2\r\n0\r\n0\r\nHost\r\n1\r\nAnn "
                      "Caller\r\nAnnie\r\n10\r\n30\r\n1\r\n1\r\n");
  board.files().Write("door32-closed.sys",
                      "2\r\n77\r\n0\r\nHost\r\n1\r\nAnn "
                      "Caller\r\nAnnie\r\n10\r\n30\r\n1\r\n1\r\n");
  board.files().Write("DOOR.SYS", "COM0:\r\n0\r\n8\r\none\r\n");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } kCases[] = {
      {{"-d", dir + "none.sys"},
       "cannot open " + dir + "none.sys: No such file or directory"},
      {{"-d", dir + "text"}, dir + "text cannot be read: it is a folder"},
      {{"-d", dir + "DOOR.SYS"},
       "drop file " + dir +
           "DOOR.SYS: DOOR.SYS line 4 (node): \"one\" is not a number from 1 "
           "to 999"},
      {{"-d", dir + "door32-node9.sys"},
       "node 9 is outside this board's nodes 1 to 4 (Nodes in " + dir +
           "board.ini)"},
      {{"--dropfile", dir + "door32-node2.sys", "-n", "5"},
       "node 5 is outside this board's nodes 1 to 4 (Nodes in " + dir +
           "board.ini)"},
      {{"--dropfile=" + dir + "door32-pipe.sys"},
       "DOOR32.SYS line 2 (socket handle): descriptor 0 is not a socket"},
      {{"-d", dir + "door32-closed.sys"},
       "DOOR32.SYS line 2 (socket handle): 77 is no open descriptor of this "
       "process: Bad file "
       "descriptor"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"door", "-b", dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = board.Nuvarion(args, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "nuvarion door: " + c.error + "\n");
    EXPECT_EQ(r.out, "");
    const std::string log = board.Log();
    EXPECT_NE(log.find("door: " + c.error + "\n"), std::string::npos) << log;
  }
  EXPECT_EQ(NodeLocks(dir), std::vector<std::string>{});
  EXPECT_NE(board.Nuvarion({"user", "show", "--board", dir, "Annie"}).exit_code,
            0);
  EXPECT_EQ(board.Log().find("new caller"), std::string::npos);
}

TEST(DoorCommand, OptionsAsADoorSetupWritesThem) {
  TestBoard board;
  const ProcessResult help = board.Nuvarion({"door", "-h"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* line :
       {"  -b, --board DIR", "  -d, --dropfile FILE", "  -n, --node N"})
    EXPECT_NE(help.out.find(line), std::string::npos) << help.out;
  const ProcessResult no_file = board.Nuvarion({"door", "-b", board.dir()});
  EXPECT_EQ(no_file.exit_code, 2);
  EXPECT_EQ(no_file.err,
            "nuvarion door: --dropfile FILE is required (see nuvarion door "
            "--help)\n");
  const ProcessResult bad_node =
      board.Nuvarion({"door", "-b", board.dir(), "-d", "x", "-n", "two"});
  EXPECT_EQ(bad_node.exit_code, 2);
  EXPECT_EQ(
      bad_node.err,
      "nuvarion door: --node wants a number from 1 to 999, not \"two\"\n");
}

// A DOOR.SYS for `name` (GAP layout, cut after line 21), node 2.
std::string DoorSys(const std::string& name) {
  return "COM0:\n0\n8\n2\n0\nY\nN\nY\nY\n" + name +
         "\nBerlin\n\n\n\n5\n3\n05/01/26\n1200\n20\nNG\n24\n";
}

void AddBoardKey(const TestBoard& board, const std::string& line) {
  std::string ini = board.files().Read("board.ini");
  ini.insert(ini.find("[Board]\r\n") + 9, line + "\r\n");
  board.files().Write("board.ini", ini);
}

// The names no caller may take at --logon are no door caller's either: the
// host board vouches for its caller, not for the name.
TEST(DoorCommand, RefusesTheNamesLogonRefuses) {
  TestBoard board;
  board.files().Write("denied.txt", "*admin*\n");
  AddBoardKey(board, "DenyNames = denied.txt");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"Sysop", "Sysop is refused: That name is not available."},
      {"all", "all is refused: That name is not available."},
      {"alex sysop", "alex sysop is refused: That name is not available."},
      {"Webadmin",
       "Webadmin is turned away by the pattern *admin* (DenyNames)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board.files().Write("DOOR.SYS", DoorSys(c.name));
    const ProcessResult r = board.Nuvarion(
        {"door", "-b", board.dir(), "-d", board.dir() + "DOOR.SYS", "--fast"},
        DemoAnswers());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string("nuvarion door: the drop file's caller ") +
                         c.says + "\n");
    EXPECT_NE(r.out.find("Your name cannot be used on this board."),
              std::string::npos)
        << r.out;
    EXPECT_NE(board.Nuvarion({"user", "show", "--board", board.dir(), c.name})
                  .exit_code,
              0);
  }
  // A name DenyNames matches that is in the user base already is a
  // returning caller's, as at --logon.
  ASSERT_EQ(board.Run("Webadmin Old", "x\n").exit_code, 0);
  board.files().Write("DOOR.SYS", DoorSys("Webadmin Old"));
  EXPECT_EQ(board
                .Nuvarion({"door", "-b", board.dir(), "-d",
                           board.dir() + "DOOR.SYS", "--fast"},
                          "x\n")
                .exit_code,
            0);
}

// A door caller chose no password here: the record cannot be claimed by
// typing the name at --logon, unless the sysop allows it.
TEST(DoorCommand, ADoorCallersRecordIsNotTakenAtLogon) {
  TestBoard board;
  board.files().Write("DOOR.SYS", DoorSys("Door Caller"));
  // The caller leaves after the first answer: the record is unfinished.
  ASSERT_EQ(board
                .Nuvarion({"door", "-b", board.dir(), "-d",
                           board.dir() + "DOOR.SYS", "--fast"},
                          "\rx\r")
                .exit_code,
            0);
  ASSERT_EQ(
      board.Nuvarion({"user", "show", "--board", board.dir(), "Door Caller"})
          .exit_code,
      0);
  const std::vector<std::string> logon = {"run",     "--board", board.dir(),
                                          "--logon", "--raw",   "--fast"};
  const std::string claim = "door caller\nsecret1\nsecret1\n";
  ProcessResult r = board.Nuvarion(logon, claim);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("This name belongs to a caller of another board's "
                       "door. Please call through that board."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Choose a password"), std::string::npos) << r.out;
  EXPECT_NE(board.Log().find("board: Door Caller from an unknown address is a "
                             "door caller's name; not logged on "
                             "(DoorCallersLogOn)\n"),
            std::string::npos)
      << board.Log();

  AddBoardKey(board, "DoorCallersLogOn = yes");
  r = board.Nuvarion(logon, claim + DemoAnswers());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Your name has no password yet: please choose one now."),
            std::string::npos)
      << r.out;

  AddBoardKey(board, "DoorCallersLogOn = maybe");
  r = board.Nuvarion(logon, claim);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("DoorCallersLogOn must be yes or no"), std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace nuvarion::testing
