// The system log.
#include "board/session/system_log.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

TEST(SystemLog, OneLinePerEntryWithNodeAndTextAsGiven) {
  TempDir dir;
  SystemLog log(dir.path() + "system.log", 7);
  log.Write("NUVARION: \xFE first");
  log.Write("two\nlines");
  std::string text = dir.Read("system.log");
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find(" node 7  NUVARION: \xFE first\n"), std::string::npos);
  EXPECT_NE(text.find("two lines\n"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::board
