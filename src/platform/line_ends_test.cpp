#include "platform/line_ends.h"

#include <gtest/gtest.h>

namespace nuvarion::platform {
namespace {

TEST(LineEnds, BothWays) {
  struct Case {
    const char* text;
    const char* crlf;
    const char* lf;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n", "a\nb\n"},
      {"a\r\nb", "a\r\nb", "a\nb"},      // CR LF already: kept as one end
      {"a\rb\n", "a\rb\r\n", "a\nb\n"},  // a lone CR is a line end when read
      {"\n\n", "\r\n\r\n", "\n\n"},
      {"\r\r\n\n", "\r\r\n\r\n", "\n\n\n"},
      {"", "", ""},
      {"no end", "no end", "no end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrLfLineEnds(c.text), c.crlf) << c.text;
    EXPECT_EQ(LfLineEnds(c.text), c.lf) << c.text;
  }
}

}  // namespace
}  // namespace nuvarion::platform
