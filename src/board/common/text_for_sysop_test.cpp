// What the sysop sees of code page 437 text and of control bytes.
#include "board/common/text_for_sysop.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

TEST(SysopText, Cp437BecomesUtf8WithControlsEscaped) {
  struct Case {
    std::string cp437;
    const char* shown;
  } cases[] = {
      {"J\x81rgen", "J\xC3\xBCrgen"},  // ü
      {"Stra\xE1"
       "e",
       "Stra\xC3\x9F"
       "e"},                                       // ß
      {"\xFE NUVARION", "\xE2\x96\xA0 NUVARION"},  // ■
      {"esc\x1b[2Jnow", "esc\\x1b[2Jnow"},
      {"bell\x07", "bell\\x07"},
      {"tab\tcr\rlf\n", "tab\\x09cr\\x0dlf\\x0a"},
      {"del\x7F", "del\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"C:\\BBS\\PEX", "C:\\BBS\\PEX"},              // backslashes stay
      {"\x9B\x9C\x9D", "\xC2\xA2\xC2\xA3\xC2\xA5"},  // letters, not C1
  };
  for (const Case& c : cases) EXPECT_EQ(SysopText(c.cp437), c.shown) << c.shown;
}

TEST(SysopText, Utf8KeepsItsCharactersAndLosesItsControls) {
  struct Case {
    std::string utf8;
    const char* shown;
  } cases[] = {
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"\xE2\x96\xA0", "\xE2\x96\xA0"},
      {"a\x1b"
       "b",
       "a\\x1bb"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\x9b2J"},  // C1 CSI
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      {"cut\xC2", "cut\xC2"},
      {"\x01start", "\\x01start"},
      {"end\x7F", "end\\x7f"},
      {"\x1b\x1b\xC2\x85", "\\x1b\\x1b\\x85"},  // side by side
  };
  for (const Case& c : cases)
    EXPECT_EQ(EscapeControls(c.utf8), c.shown) << c.shown;
}

// Long texts are scanned several bytes at a step: a control at any place
// of a text longer than one step is escaped, and what is no control kept.
TEST(SysopText, AControlAnywhereInALongTextIsEscaped) {
  const struct {
    std::string put;
    const char* shown;
  } cases[] = {
      {"\x01", "\\x01"},
      {"\x1F", "\\x1f"},
      {"\x7F", "\\x7f"},
      {"\n", "\\x0a"},
      {"\xC2\x85", "\\x85"},
      {"\xC2\x9F", "\\x9f"},
      {" ", " "},
      {"\xC2\xA0", "\xC2\xA0"},
      {"\xE2\x96\xA0", "\xE2\x96\xA0"},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text.replace(at, 1, c.put);
      std::string want(19, 'a');
      want.replace(at, 1, c.shown);
      EXPECT_EQ(EscapeControls(text), want) << c.shown << " at " << at;
    }
  }
}

}  // namespace
}  // namespace nuvarion::board
