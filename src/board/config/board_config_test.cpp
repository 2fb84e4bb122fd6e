// board.ini: the board's own settings and its message areas.
#include "board/config/board_config.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

// A UTF-8 board.ini names its log and its list of refused names as they
// are on disk: "lög" is the folder's UTF-8 name, not code page 437's.
TEST(BoardConfig, TheLogAndDenyNamesAreNamesOnDisk) {
  TempDir dir;
  dir.Write("l\xC3\xB6g/keep", "");
  dir.Write("board.ini",
            "[Board]\nSysopName=J\xC3\xB6rg\nLog = l\xC3\xB6g/system.log\n"
            "DenyNames = l\xC3\xB6g/deny.txt\n");
  BoardConfig cfg;
  std::string error;
  ASSERT_TRUE(LoadBoardConfig(dir.path(), cfg, error)) << error;
  EXPECT_EQ(cfg.log_path, dir.path() + "l\xC3\xB6g/system.log");
  EXPECT_EQ(cfg.deny_names, dir.path() + "l\xC3\xB6g/deny.txt");
}

TEST(BoardConfig, AreasAndErrors) {
  TempDir dir;
  dir.Write("board.ini",
            "[Board]\nSysopName=Sam\nNodes=3\n[Area "
            "2]\nName=Net\nKind=NET\nBase=mb/net\n");
  BoardConfig cfg;
  std::string error;
  ASSERT_TRUE(LoadBoardConfig(dir.path(), cfg, error)) << error;
  EXPECT_EQ(cfg.sysop_name, "Sam");
  EXPECT_EQ(cfg.nodes, 3);
  ASSERT_NE(cfg.FindArea(2), nullptr);
  EXPECT_EQ(cfg.FindArea(2)->kind, AreaKind::kNet);
  EXPECT_EQ(cfg.FindArea(2)->base, dir.path() + "mb/net");
  EXPECT_EQ(cfg.FindArea(1), nullptr);
  EXPECT_EQ(cfg.lock_wait_seconds, 30);
  EXPECT_EQ(cfg.new_callers_per_hour, 3);
  EXPECT_EQ(cfg.deny_names, "");

  struct Wait {
    const char* value;
    int seconds;
  } waits[] = {{"1", 1}, {"0", 0}, {"120", 120}, {"3600", 3600}};
  for (const Wait& w : waits) {
    TempDir d;
    d.Write("board.ini",
            std::string("[Board]\nLockWaitSeconds=") + w.value + "\n");
    ASSERT_TRUE(LoadBoardConfig(d.path(), cfg, error)) << error;
    EXPECT_EQ(cfg.lock_wait_seconds, w.seconds) << w.value;
  }

  {
    TempDir d;
    d.Write("board.ini",
            "[Board]\nNewCallersPerHour = 0\nDenyNames = etc/deny.txt\n");
    ASSERT_TRUE(LoadBoardConfig(d.path(), cfg, error)) << error;
    EXPECT_EQ(cfg.new_callers_per_hour, 0);
    EXPECT_EQ(cfg.deny_names, d.path() + "etc/deny.txt");
  }

  struct Bad {
    const char* ini;
    const char* says;
  } bad[] = {
      {"[Board]\nNodes=0\n", "Nodes"},
      {"[Board]\nNodes=1000\n", "Nodes"},
      {"[Board]\nNodes=2x\n", "Nodes"},  // no number is read from its head
      {"[Board]\nNodes=-2\n", "Nodes"},
      {"[Area 1x]\nBase=x\n", "area number"},
      {"[Area 1]\nKind=remote\nBase=x\n", "Kind"},
      {"[Area 1]\nKind=local\n", "no Base"},
      {"[Area x]\nBase=x\n", "area number"},
      {"[Area 1]\nBase=x\n[Area 1]\nBase=y\n", "twice"},
      // Numbers are whole, decimal and in range, or the board does not start.
      {"[Board]\nIdleSeconds = 5min\n", "IdleSeconds"},
      {"[Board]\nIdleSeconds = five minutes\n", "IdleSeconds"},
      {"[Board]\nIdleSeconds = 86401\n", "IdleSeconds"},
      {"[Board]\nNewCallersPerHour = three\n", "NewCallersPerHour"},
      {"[Board]\nNewCallersPerHour = -1\n", "NewCallersPerHour"},
      {"[Board]\nLockWaitSeconds = -5\n", "LockWaitSeconds"},
      {"[Board]\nLockWaitSeconds = x\n", "LockWaitSeconds"},
      {"[Board]\nAbandonedDays = 30 days\n", "AbandonedDays"},
      {"[Validation A]\nLevel = 20x\n", "Level"},
      {"[Validation A]\nLevel = 20\nExpiresDays = +5\n", "ExpiresDays"},
  };
  for (const Bad& b : bad) {
    TempDir d;
    d.Write("board.ini", b.ini);
    EXPECT_FALSE(LoadBoardConfig(d.path(), cfg, error)) << b.ini;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  // The line `run` refuses to start with names the file, line, key and range.
  {
    TempDir d;
    d.Write("board.ini", "[Board]\nNodes = 2\nIdleSeconds = 5min\n");
    EXPECT_FALSE(LoadBoardConfig(d.path(), cfg, error));
    EXPECT_EQ(error, d.path() +
                         "board.ini line 3: IdleSeconds must be a whole number "
                         "from 0 to 86400, not \"5min\"");
  }
  // Every fault at once, each with its line, in file order.
  {
    TempDir d;
    d.Write("board.ini",
            "[Board]\nNodes = four\n[Area 1]\nKind = netmail\nBase = a\n"
            "[Area 2]\nBase =\n[Area 1]\nBase = b\n");
    BoardProblems problems;
    ASSERT_TRUE(ReadBoardConfig(d.path(), cfg, problems, error)) << error;
    ASSERT_EQ(problems.size(), 4u);
    const int lines[] = {2, 4, 7, 8};
    const char* keys[] = {"Nodes", "Kind", "Base", ""};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(problems[i].line, lines[i]) << problems[i].text;
      EXPECT_EQ(problems[i].key, keys[i]) << problems[i].text;
    }
    EXPECT_EQ(cfg.areas.size(), 1u);  // area 1 once, area 2 without a Base
  }
  TempDir empty;
  EXPECT_FALSE(LoadBoardConfig(empty.path(), cfg, error));
  EXPECT_NE(error.find("board.ini"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::board
