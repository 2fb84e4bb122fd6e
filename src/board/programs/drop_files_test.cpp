#include "board/programs/drop_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

// The lines of a drop file, each of which must end with CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "unterminated last line";
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

struct DropFilesTest : ::testing::Test {
  DropFilesTest() {
    caller.name = "J\x94rg M\x81ller";  // code page 437 umlauts
    caller.city = "Springfield";
    caller.home_phone = "+1 555 0100";
    caller.data_phone = "+1 555 0199";
    caller.record_number = 7;
    caller.level = 20;
    caller.calls = 3;
    caller.last_call = "05/17/26";
    caller.expiry = "00/00/00";
    line.node = 4;
    line.ansi = true;
    line.rows = 40;
    line.minutes_left = 55;
    line.host_name = "Nuvarion board";
  }
  DropFileCaller caller;
  DropFileLine line;
};

// Line numbers as the drop-file layouts count them, from 1.
TEST_F(DropFilesTest, Door32SysHasRevisionOneLayout) {
  const std::vector<std::string> l = CrLfLines(Door32SysText(caller, line));
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[1 - 1], "0");               // comm type: local
  EXPECT_EQ(l[2 - 1], "0");               // handle
  EXPECT_EQ(l[4 - 1], "Nuvarion board");  // host software
  EXPECT_EQ(l[5 - 1], "7");               // record number
  EXPECT_EQ(l[6 - 1], "J\x94rg M\x81ller");
  EXPECT_EQ(l[7 - 1], "J\x94rg M\x81ller");
  EXPECT_EQ(l[8 - 1], "20");  // level
  EXPECT_EQ(l[9 - 1], "55");  // minutes left
  EXPECT_EQ(l[10 - 1], "1");  // ANSI
  EXPECT_EQ(l[11 - 1], "4");  // node
  line.ansi = false;
  EXPECT_EQ(CrLfLines(Door32SysText(caller, line))[10 - 1], "0");
}

TEST_F(DropFilesTest, DoorSysHasTheGapLayout) {
  const std::vector<std::string> l = CrLfLines(DoorSysText(caller, line));
  ASSERT_EQ(l.size(), 31u);
  EXPECT_EQ(l[1 - 1], "COM0:");
  EXPECT_EQ(l[4 - 1], "4");  // node
  EXPECT_EQ(l[10 - 1], "J\x94rg M\x81ller");
  EXPECT_EQ(l[11 - 1], "Springfield");
  EXPECT_EQ(l[12 - 1], "+1 555 0100");
  EXPECT_EQ(l[13 - 1], "+1 555 0199");
  EXPECT_EQ(l[14 - 1], "");    // never the password
  EXPECT_EQ(l[15 - 1], "20");  // level
  EXPECT_EQ(l[16 - 1], "3");   // calls
  EXPECT_EQ(l[17 - 1], "05/17/26");
  EXPECT_EQ(l[18 - 1], "3300");  // seconds left
  EXPECT_EQ(l[19 - 1], "55");    // minutes left
  EXPECT_EQ(l[20 - 1], "GR");
  EXPECT_EQ(l[21 - 1], "40");  // page length
  EXPECT_EQ(l[26 - 1], "7");   // record number
  line.ansi = false;
  EXPECT_EQ(CrLfLines(DoorSysText(caller, line))[20 - 1], "NG");
}

TEST_F(DropFilesTest, WrittenIntoTheNodeDirectoryAndRemoved) {
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteDropFiles(dir.path(), caller, line, error)) << error;
  EXPECT_EQ(dir.Read("DOOR32.SYS"), Door32SysText(caller, line));
  EXPECT_EQ(dir.Read("DOOR.SYS"), DoorSysText(caller, line));
  RemoveDropFiles(dir.path());
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));
  EXPECT_FALSE(dir.Exists("DOOR32.SYS"));
}

TEST_F(DropFilesTest, OneThatCannotBeWrittenLeavesNeither) {
  testing::TempDir dir;
  // A folder where DOOR32.SYS belongs: the rename over it fails.
  ASSERT_EQ(::mkdir((dir.path() + "DOOR32.SYS").c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(WriteDropFiles(dir.path(), caller, line, error));
  EXPECT_NE(error.find("DOOR32.SYS"), std::string::npos) << error;
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));
}

}  // namespace
}  // namespace nuvarion::board
