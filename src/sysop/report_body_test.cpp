#include "sysop/report_body.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nuvarion::sysop {
namespace {

std::string Line(const std::string& q, const std::string& a) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-48s : %-25s\n", q.c_str(), a.c_str());
  return buf;
}

// A report as the questionnaire writes it, with `eol` for its line ends.
std::string Body(const std::string& lines, const std::string& eol) {
  std::string text = " \n > NewUser information about Ann Caller\n\n" + lines +
                     "\n > Written by Nuvarion 2.20\xE1"
                     "1\n";
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ParseReportBodyTest, ReadsEveryQuestionWhateverTheLineEnds) {
  const std::string q46(46, 'q');
  const std::string a25 = "Twenty-five characters ok";
  const std::string lines = Line("Your real name", "Ann Caller") +
                            Line("Street : number", "") + Line(q46, a25) +
                            Line("Favourite \x84 letter", "a : b, \"c\"");
  const std::vector<ReportLine> expected = {
      {"Your real name", "Ann Caller"},
      {"Street : number", ""},
      {q46, a25},
      {"Favourite \x84 letter", "a : b, \"c\""}};
  for (const char* eol : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF");
    NewUserReport r;
    ASSERT_TRUE(ParseReportBody(Body(lines, eol), r));
    EXPECT_EQ(r.caller, "Ann Caller");
    ASSERT_EQ(r.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(r.lines[i].question, expected[i].question);
      EXPECT_EQ(r.lines[i].answer, expected[i].answer);
    }
  }
}

TEST(ParseReportBodyTest, NoQuestionsAndWhatFollowsTheClosingLine) {
  NewUserReport r;
  ASSERT_TRUE(ParseReportBody(
      Body("", "\r") + "--- Nuvarion\r * Origin: Demo (2:280/1)\r", r));
  EXPECT_EQ(r.caller, "Ann Caller");
  EXPECT_TRUE(r.lines.empty());
}

TEST(ParseReportBodyTest, RefusesWhatIsNotAReport) {
  const std::string good = Body(Line("Your real name", "Ann"), "\r");
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"a letter", "Hello sysop,\rplease give me access.\r"},
      {"cut off before the closing line",
       good.substr(0, good.find(" > Written by"))},
      {"a line out of the columns", Body("Your real name : Ann\r", "\r")},
      // Each of the separator's three bytes in its column, 49 to 51.
      {"question one column too wide",
       Body(std::string(49, 'q') + ": Ann\r", "\r")},
      {"no colon", Body(std::string(48, 'q') + " - Ann\r", "\r")},
      {"no space after the colon",
       Body(std::string(48, 'q') + " :Ann\r", "\r")},
      {"text before the opening line", "Hi\r" + good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewUserReport r;
    EXPECT_FALSE(ParseReportBody(c.body, r));
  }
}

}  // namespace
}  // namespace nuvarion::sysop
