// Code page 437 forms of the names that arrive as UTF-8.
#include "board/common/cp437.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

TEST(Utf8ToCp437, NamesFromTheCommandLine) {
  struct Case {
    const char* utf8;
    bool ok;
    const char* cp437;
  } cases[] = {
      {"Ann Caller", true, "Ann Caller"},
      {"J\xC3\xBCrgen", true, "J\x81rgen"},
      {"Stra\xC3\x9F"
       "e",
       true,
       "Stra\xE1"
       "e"},
      {"tab\there", false, ""},
      {"esc\x1b[2J", false, ""},
      {"del\x7F", false, ""},           // ASCII, but no character of a name
      {"\xF0\x9F\x98\x80", false, ""},  // no code page 437 form
      {"\xC3", false, ""},              // cut short
      {"\xC0\xAF", false, ""},          // overlong
      {"\xED\xA0\x80", false, ""},      // surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(out, c.cp437);
    }
  }
}

}  // namespace
}  // namespace nuvarion::board
