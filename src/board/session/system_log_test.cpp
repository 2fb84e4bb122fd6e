// The system log.
#include "board/session/system_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

// Texts arrive in code page 437; the log is UTF-8 with control bytes escaped.
TEST(SystemLog, OneUtf8LinePerEntryWithNodeAndControlsEscaped) {
  TempDir dir;
  SystemLog log(dir.path() + "system.log", 7);
  log.Write("NUVARION: \xFE first");
  log.Write("two\nlines");
  log.Write("board: new caller J\x81rgen \x1b[2J\x9B");
  std::string text = dir.Read("system.log");
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_NE(text.find(" node 7  NUVARION: \xE2\x96\xA0 first\n"),
            std::string::npos);
  EXPECT_NE(text.find("two lines\n"), std::string::npos);
  EXPECT_NE(text.find("board: new caller J\xC3\xBCrgen \\x1b[2J\xC2\xA2\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace nuvarion::board
