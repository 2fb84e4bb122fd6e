#include "board/users/name_patterns.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

TEST(NamePatternsTest, MatchesTheWholeNameCaseBlind) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"Sysop", "sysop", true},
      {"Sysop", "Sysops", false},
      {"*admin*", "The Admin Guy", true},
      {"*admin*", "Adam Min", false},
      {"admin*", "Administrator", true},
      {"admin*", "My Admin", false},
      {"*bot", "Spambot", true},
      {"*bot", "Bottle", false},
      {"J. ?mith", "j. smith", true},  // a dot is a character like any other
      {"J. ?mith", "J. Smyth", false},
      {"J. ?mith", "J. mith", false},  // '?' is one character, never none
      {"*", "", true},
      {"?", "", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"\x9A*",
       "\x81"
       "ber",
       true},  // Ü... matches ü...: code page 437 letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(NamePatternMatch(c.pattern, c.name), c.match);
  }
}

TEST(NamePatternsTest, ReadsAFileOfPatterns) {
  testing::TempDir dir;
  // UTF-8, CR LF, comments, blanks around a pattern.
  dir.Write("deny.txt",
            "; turned away\r\n\r\n  *admin*  \r\nJ\xC3\xBCrgen*\r\n");
  NamePatterns patterns;
  std::string error;
  ASSERT_TRUE(patterns.Load(dir.path() + "deny.txt", error)) << error;
  ASSERT_NE(patterns.Match("Site Admin"), nullptr);
  EXPECT_EQ(*patterns.Match("Site Admin"), "*admin*");
  EXPECT_NE(patterns.Match("J\x9Argen Kr\x84mer"),
            nullptr);  // JÜrgen in code page 437
  EXPECT_EQ(patterns.Match("; turned away"), nullptr);
  EXPECT_EQ(patterns.Match("Ann Lee"), nullptr);

  NamePatterns missing;
  EXPECT_FALSE(missing.Load(dir.path() + "nothing.txt", error));
  EXPECT_NE(error.find("nothing.txt"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::board
