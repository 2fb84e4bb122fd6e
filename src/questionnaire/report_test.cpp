#include "questionnaire/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/full_disk.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kOpening[] =
    " \r\n > NewUser information about Test Caller\r\n\r\n";
constexpr char kClosing[] =
    "\r\n > Written by Nuvarion 2.20\xE1"
    "1\r\n";

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    host.records.work_dir = work.path();
    m.ReportPath = work.path() + "NUVARION.TMP";
  }
  // Writes a report with `lines` (question, answer) and copies it.
  bool WriteAndCopy(
      const std::vector<std::pair<std::string, std::string>>& lines) {
    auto bound = host.Bind();
    EXPECT_TRUE(OpenReport(m));
    for (const auto& [q, a] : lines) WriteReportLine(m, q, a);
    FinishReport(m);
    return CopyReportToDraft(m);
  }
  void LinkToDevFull(const std::string& name) {
    ASSERT_EQ(::nuvarion::testing::MakeFullDisk(work.path() + name), 0);
  }
  TempDir work;
  ScriptedHost host;
  Module m;
};

TEST_F(ReportTest, LaysOutQuestionLinesInFixedColumnsWithDosLineEnds) {
  const std::string longest(46, 'Q');
  const std::string full_answer(25, 'a');
  ASSERT_TRUE(
      WriteAndCopy({{longest, full_answer}, {"City", ""}, {"Age", "42"}}));

  const std::string expected =
      std::string(kOpening) + longest + "   : " + full_answer + "\r\n" +
      "City" + std::string(44, ' ') + " : " + std::string(25, ' ') + "\r\n" +
      "Age" + std::string(45, ' ') + " : 42" + std::string(23, ' ') + "\r\n" +
      kClosing;
  EXPECT_EQ(work.Read("MSGTMP"), expected) << Visible(work.Read("MSGTMP"));
  EXPECT_FALSE(work.Exists("NUVARION.TMP"));
  EXPECT_EQ(m.DraftPath, work.path() + "MSGTMP");
  EXPECT_TRUE(host.Logs().empty());
}

TEST_F(ReportTest, NoQuestionsLeavesOpeningAndClosingOnly) {
  ASSERT_TRUE(WriteAndCopy({}));
  EXPECT_EQ(work.Read("MSGTMP"), std::string(kOpening) + kClosing);
}

TEST_F(ReportTest, CopyShowsWaitAndOneSpinnerStepPerCharacter) {
  ASSERT_TRUE(WriteAndCopy({{"Q", "A"}}));
  // Characters as read in text mode: a line end counts once.
  std::string text = work.Read("MSGTMP");
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i)
    chars += !(text[i] == '\r' && text[i + 1] == '\n');

  std::string expected = "\n\x07Wait...";
  static constexpr char kSpinner[] = "|/-\\";
  for (size_t i = 0; i < chars; ++i)
    expected += std::string("\b") + kSpinner[i % 4];
  expected += std::string(8, '\b') + "\n";
  EXPECT_EQ(host.Screen(), expected);
  EXPECT_EQ(host.Count("Print"), 3);
}

TEST_F(ReportTest, ReportThatCannotBeReopenedLeavesAnEmptyDraft) {
  auto bound = host.Bind();
  ASSERT_TRUE(OpenReport(m));
  FinishReport(m);
  ASSERT_EQ(::unlink(m.ReportPath.c_str()), 0);
  EXPECT_FALSE(CopyReportToDraft(m));
  EXPECT_EQ(host.Logs(), (std::vector<std::string>{"NUVARION: Unable to open " +
                                                   m.ReportPath}));
  EXPECT_TRUE(work.Exists("MSGTMP"));
  EXPECT_EQ(work.Read("MSGTMP"), "");
  EXPECT_EQ(host.Screen(), "");
}

// A full disk under MSGTMP: the answers must survive in NUVARION.TMP.
TEST_F(ReportTest, DraftOnAFullDiskKeepsTheReportAndSaysSo) {
  LinkToDevFull("MSGTMP");
  EXPECT_FALSE(WriteAndCopy({{"City", "Springfield"}}));
  EXPECT_EQ(host.Logs(),
            (std::vector<std::string>{"NUVARION: Unable to write " +
                                      work.path() + "MSGTMP"}));
  ASSERT_TRUE(work.Exists("NUVARION.TMP"));
  EXPECT_NE(work.Read("NUVARION.TMP").find("Springfield"), std::string::npos);
  EXPECT_NE(work.Read("NUVARION.TMP").find(kClosing), std::string::npos);
}

// A full disk under the report itself: nothing complete to copy, so MSGTMP
// (perhaps a body from before) is not touched and no copy is started.
TEST_F(ReportTest, ReportOnAFullDiskEndsBeforeTheDraft) {
  LinkToDevFull("NUVARION.TMP");
  work.Write("MSGTMP", "older body");
  EXPECT_FALSE(WriteAndCopy({{"City", "Springfield"}}));
  EXPECT_EQ(
      host.Logs(),
      (std::vector<std::string>{"NUVARION: Unable to write " + m.ReportPath}));
  EXPECT_EQ(work.Read("MSGTMP"), "older body");
  EXPECT_EQ(host.Screen(), "");
}

}  // namespace
}  // namespace nuvarion
