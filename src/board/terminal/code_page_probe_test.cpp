#include "board/terminal/code_page_probe.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::Visible;

TEST(CodePageProbeTest, ColumnsTellTheCodePage) {
  const struct {
    int before, after;
    TerminalCodePage found;
  } cases[] = {
      {1, 2, TerminalCodePage::kUtf8},     {37, 38, TerminalCodePage::kUtf8},
      {1, 3, TerminalCodePage::kCp437},    {79, 81, TerminalCodePage::kCp437},
      {1, 1, TerminalCodePage::kUnknown},  // did not move: a dumb terminal
      {80, 2, TerminalCodePage::kUnknown}, // wrapped
      {1, 4, TerminalCodePage::kUnknown},  {3, 1, TerminalCodePage::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageFromColumns(c.before, c.after), c.found) << c.before << " " << c.after;
  }
}

TEST(CodePageProbeTest, ReportsAreTakenOutAndEverythingElseKept) {
  const struct {
    const char* what;
    std::string in;
    std::vector<int> columns;
    std::string other;
  } cases[] = {
      {"two reports", "\x1b[24;1R\x1b[24;3R", {1, 3}, ""},
      {"keys around them", "a\x1b[1;1Rb\xC3\xBC\x1b[1;2R\r", {1, 2}, "ab\xC3\xBC\r"},
      {"a key's sequence", "\x1b[A\x1b[3~", {}, "\x1b[A\x1b[3~"},
      {"no column", "\x1b[5R", {}, "\x1b[5R"},
      {"an empty column", "\x1b[5;R", {}, "\x1b[5;R"},
      {"an empty row", "\x1b[;5R", {}, "\x1b[;5R"},
      {"three numbers", "\x1b[1;2;3R", {}, "\x1b[1;2;3R"},
      {"too many digits", "\x1b[12345;1R", {}, "\x1b[12345;1R"},
      {"ESC ESC and a report", "\x1b\x1b[7;9R", {9}, "\x1b"},
      {"a report cut by a key", "\x1b[7;x\x1b[7;4R", {4}, "\x1b[7;x"},
      {"half a report at the end", "\x1b[3;1Rq\x1b[3;", {1}, "q\x1b[3;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole, and one byte at a time as a slow line brings it.
    CursorReports whole, bytewise;
    whole.Feed(c.in);
    for (char b : c.in) bytewise.Feed(std::string_view(&b, 1));
    EXPECT_EQ(whole.columns(), c.columns);
    EXPECT_EQ(bytewise.columns(), c.columns);
    EXPECT_EQ(Visible(whole.TakeOther()), Visible(c.other));
    EXPECT_EQ(Visible(bytewise.TakeOther()), Visible(c.other));
    EXPECT_EQ(whole.TakeOther(), "");
  }
}

TEST(CodePageProbeTest, KeepsABoundedAmountOfTyping) {
  CursorReports reports;
  reports.Feed(std::string(5000, 'x'));
  reports.Feed("\x1b[1;2R");
  EXPECT_EQ(reports.columns(), std::vector<int>{2});
  EXPECT_EQ(reports.TakeOther(), std::string(4096, 'x'));
}

}  // namespace
}  // namespace nuvarion::board
