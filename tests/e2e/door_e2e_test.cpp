// A companion module run the way boards run doors, end to end: DIALCHEK in
// a board whose path holds a blank reads the answers just given from the
// caller's record and from DOOR32.SYS, and is told who called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

// Writes what it sees next to the drop files, into the node directory.
const char kDialChek[] =
    "#!/bin/sh\n"
    "cp DOOR32.SYS seen-door32.sys\n"
    "cp DOOR.SYS seen-door.sys\n"
    "printf '%s|%s|%s|%s' \"$NUVARION_USER\" \"$NUVARION_NODE\" "
    "\"$NUVARION_BOARD\" \"$PWD\" > seen-env\n"
    "\"$NUVARION_BIN\" user dump --board \"$NUVARION_BOARD\" "
    "\"$NUVARION_USER\" "
    "> seen-record\n";

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(DoorRun, DialChekSeesTheAnswersInTheRecordAndDoor32Sys) {
  TempDir top;
  const std::string dir = top.path() + "my board/";
  ProcessResult init = RunProcess({NuvarionBinary(), "init", dir}, "");
  ASSERT_EQ(init.exit_code, 0) << init.err;
  top.Write("my board/pex/DIALCHEK.PEX", kDialChek);
  ASSERT_EQ(::chmod((dir + "pex/DIALCHEK.PEX").c_str(), 0755), 0);
  ::setenv("NUVARION_BIN", NuvarionBinary().c_str(), 1);

  ProcessResult r =
      RunProcess({NuvarionBinary(), "run", "--board", dir, "--user",
                  "Ann Caller", "--node", "2", "--raw", "--fast"},
                 DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = top.Read("my board/system.log");
  EXPECT_EQ(log.find("Module"), std::string::npos) << log;

  // The record as the module found it in the user base: the telephone
  // number just answered, at the record's voice-phone field (0x1F4, 16).
  const std::string record = top.Read("my board/node2/seen-record");
  ASSERT_EQ(record.size(), 1024u) << log;
  EXPECT_EQ(record.substr(0x1F4, 12), std::string("+1 555 0100\0", 12));
  EXPECT_EQ(record.substr(0x04, 11), std::string("Ann Caller\0", 11));

  const std::vector<std::string> door32 =
      CrLfLines(top.Read("my board/node2/seen-door32.sys"));
  ASSERT_EQ(door32.size(), 11u);
  EXPECT_EQ(door32[6 - 1], "Ann Caller");
  EXPECT_EQ(door32[8 - 1], "10");  // a new caller's level
  EXPECT_EQ(door32[11 - 1], "2");  // node
  const std::vector<std::string> door =
      CrLfLines(top.Read("my board/node2/seen-door.sys"));
  ASSERT_GE(door.size(), 19u);
  EXPECT_EQ(door[10 - 1], "Ann Caller");
  EXPECT_EQ(door[12 - 1], "+1 555 0100");

  EXPECT_EQ(top.Read("my board/node2/seen-env"),
            "Ann Caller|2|" + dir + "|" + dir + "node2");
  // Gone again once the module ended.
  EXPECT_FALSE(top.Exists("my board/node2/DOOR32.SYS"));
  EXPECT_FALSE(top.Exists("my board/node2/DOOR.SYS"));
}

}  // namespace
}  // namespace nuvarion::testing
