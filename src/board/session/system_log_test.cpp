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

// Each byte is turned into UTF-8 once: the board's paths are names on disk
// (UTF-8 already), the rest of the line is code page 437.
TEST(SystemLog, PathsOnTheBoardAreUtf8AlreadyTheRestCodePage437) {
  TempDir dir;
  const std::string board = "/srv/b\xC3\xBC/";
  const SystemLog log(dir.path() + "system.log", 1, board);
  const struct {
    std::string text;
    std::string logged;
  } cases[] = {
      // The module's line with a path composed from the board directory.
      {"NUVARION: Using default -> /srv/b\xC3\xBC/NUVARION",
       "NUVARION: Using default -> /srv/b\xC3\xBC/NUVARION"},
      // The board's line: a caller's name in code page 437, then a path.
      {"board: the answers of J\x81rgen are kept in "
       "/srv/b\xC3\xBC/badmail/1.msg",
       "board: the answers of J\xC3\xBCrgen are kept in "
       "/srv/b\xC3\xBC/badmail/1.msg"},
      // A path that runs on into a code page 437 field is no name on disk.
      {"NUVARION: /srv/b\xC3\xBC/J\x81RGEN.TXT",
       "NUVARION: /srv/b\xC3\xBC/J\xC3\xBCRGEN.TXT"},
      // Controls inside a path are still escaped.
      {"x /srv/b\xC3\xBC/\x1b[2J", "x /srv/b\xC3\xBC/\\x1b[2J"},
      // Not on the board: code page 437 as before.
      {"at /elsewhere/b\xC3\xBC", "at /elsewhere/b\xE2\x94\x9C\xE2\x95\x9D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(log.LogText(c.text), c.logged);
  }
}

}  // namespace
}  // namespace nuvarion::board
