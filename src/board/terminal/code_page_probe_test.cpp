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
      {1, 1, TerminalCodePage::kUnknown},   // did not move: a dumb terminal
      {80, 2, TerminalCodePage::kUnknown},  // wrapped
      {1, 4, TerminalCodePage::kUnknown},  {3, 1, TerminalCodePage::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageFromColumns(c.before, c.after), c.found)
        << c.before << " " << c.after;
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
      {"keys around them",
       "a\x1b[1;1Rb\xC3\xBC\x1b[1;2R\r",
       {1, 2},
       "ab\xC3\xBC\r"},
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
    EXPECT_EQ(Visible(whole.TakeRest()), Visible(c.other));
    EXPECT_EQ(Visible(bytewise.TakeRest()), Visible(c.other));
    EXPECT_EQ(whole.TakeRest(), "");
  }
}

// While the question waits, what is taken is only what cannot be a report
// any more: a late report split over two reads gives no keys.
TEST(CodePageProbeTest, HalfAReportWaitsForItsRest) {
  CursorReports reports;
  reports.Feed("a\x1b[1;");
  EXPECT_EQ(reports.TakeOther(), "a");
  reports.Feed("3Rb");
  EXPECT_EQ(reports.columns(), std::vector<int>{3});
  EXPECT_EQ(reports.TakeOther(), "b");
}

TEST(CodePageProbeTest, AnswerIsTheFirstOneOrTwoTyped) {
  const struct {
    std::string typed;
    TerminalCodePage answer;
    size_t after;
  } cases[] = {
      {"1", TerminalCodePage::kUtf8, 1},
      {"2", TerminalCodePage::kCp437, 1},
      {"x 2\r\nabc", TerminalCodePage::kCp437, 5},  // Enter with it goes too
      {std::string("1\r\0abc", 6), TerminalCodePage::kUtf8,
       3},  // telnet's CR NUL
      {"1\nabc", TerminalCodePage::kUtf8, 2},
      {"2\r\r", TerminalCodePage::kCp437, 2},  // a second Enter stays
      {"21", TerminalCodePage::kCp437, 1},
      {"\x1b[11~\x1b[12;2~\x1bO2P1", TerminalCodePage::kUtf8, 17},  // F1, F2
      {"\x1b"
       "2"
       "1",
       TerminalCodePage::kUtf8, 3},  // Alt-2, then 1
      {"", TerminalCodePage::kUnknown, 99},
      {"3\r", TerminalCodePage::kUnknown, 99},
      {"\x1b[21~", TerminalCodePage::kUnknown, 99},  // F10
  };
  for (const auto& c : cases) {
    size_t after = 99;
    EXPECT_EQ(CodePageAnswer(c.typed, after), c.answer) << Visible(c.typed);
    EXPECT_EQ(after, c.after) << Visible(c.typed);
  }
}

TEST(CodePageProbeTest, KeepsABoundedAmountOfTyping) {
  CursorReports reports;
  reports.Feed(std::string(5000, 'x'));
  reports.Feed("\x1b[1;2R");
  EXPECT_EQ(reports.columns(), std::vector<int>{2});
  EXPECT_EQ(reports.TakeRest(), std::string(4096, 'x'));
}

}  // namespace
}  // namespace nuvarion::board
