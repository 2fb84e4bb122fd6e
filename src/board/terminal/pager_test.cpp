#include "board/terminal/pager.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvarion::board {
namespace {

// What the caller sees, prompts as [prompt].
std::string Paged(int rows, std::string_view text) {
  std::string out;
  Pager(rows).Show(
      text, [&out](std::string_view line) { out.append(line); },
      [&out](std::string_view prompt) {
        // Appended piece by piece: g++ 12's -Wrestrict takes a temporary
        // string's concatenation here for an overlapping copy (Release).
        out += '[';
        out.append(prompt);
        out += ']';
      });
  return out;
}

TEST(PagerTest, PagesByTheScreenLessThePromptsRow) {
  const struct {
    int rows;
    std::string text;
    std::string seen;
  } cases[] = {
      // Three lines a page: a fourth starts the next page.
      {4, "1\r\n2\r\n3\r\n4\r\n",
       "1\r\n2\r\n3\r\n[-- More --]4\r\n[Press any key to continue...]"},
      // A page exactly full needs no "More" before the end prompt.
      {4, "1\r\n2\r\n3\r\n", "1\r\n2\r\n3\r\n[Press any key to continue...]"},
      // A last line without its end gets one before the prompt.
      {4, "1\r\n2", "1\r\n2\r\n[Press any key to continue...]"},
      // A screen of one row (or none told) still shows a line a page.
      {1, "1\r\n2\r\n", "1\r\n[-- More --]2\r\n[Press any key to continue...]"},
      {0, "1\r\n2\r\n", "1\r\n[-- More --]2\r\n[Press any key to continue...]"},
      // An empty screen is only the prompt.
      {24, "", "[Press any key to continue...]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " on " + std::to_string(c.rows) + " rows");
    EXPECT_EQ(Paged(c.rows, c.text), c.seen);
  }
}

TEST(PagerTest, ErasesThePromptOrBlanksItOnAPlainTerminal) {
  EXPECT_EQ(Pager::Erase(10, false), "\r\x1b[K");
  EXPECT_EQ(Pager::Erase(4, true), "\r    \r");
}

}  // namespace
}  // namespace nuvarion::board
