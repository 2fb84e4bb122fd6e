#include "sysop/answers_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "board/common/calendar.h"
#include "board/demo/demo_board.h"
#include "board/messages/message_areas.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::sysop {
namespace {

using testing::TempDir;

TEST(FormatAnswerTest, CsvQuotesAsRfc4180AndDisarmsFormulas) {
  const struct {
    const char* answer;
    const char* field;
  } rows[] = {
      {"plain", "plain"},
      {"", ""},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "two\\x0d\\x0alines"},
      {"\x1b[2Jesc", "\\x1b[2Jesc"},
      {"\t=1", "\\x09=1"},
      {"+49 30 1234", "+49 30 1234"},
      {"-5", "-5"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    // The origin is a field like the others: quoted where it needs it.
    const AnswerRow row{"Ann Caller", "2026-12-22 13:20:49", "Q", r.answer, "",
                        r.answer};
    EXPECT_EQ(FormatAnswer(row, AnswerFormat::kCsv),
              std::string("Ann Caller,2026-12-22 13:20:49,Q,") + r.field + "," +
                  r.field + "\r\n");
  }
  EXPECT_EQ(AnswerHeader(AnswerFormat::kCsv),
            "caller,date,question,answer,origin\r\n");
}

// Long cells are scanned several bytes at a step: a comma, a quote or a
// control at any place of a cell longer than one step is seen.
TEST(FormatAnswerTest, CsvSeesWhatNeedsQuotingAnywhereInALongCell) {
  const struct {
    char put;
    const char* field;  // with the put byte at the 'X'
    bool quoted;
  } cases[] = {
      {',', ",", true},         {'"', "\"\"", true}, {'\x1b', "\\x1b", false},
      {'\x7F', "\\x7f", false}, {'.', ".", false},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at < 19; ++at) {
      std::string answer(19, 'a');
      answer[at] = c.put;
      std::string field =
          std::string(at, 'a') + c.field + std::string(18 - at, 'a');
      if (c.quoted) field = "\"" + field + "\"";
      const AnswerRow row{
          "Ann Caller", "2026-12-22 13:20:49", "Q", answer, "", ""};
      EXPECT_EQ(FormatAnswer(row, AnswerFormat::kCsv),
                "Ann Caller,2026-12-22 13:20:49,Q," + field + ",\r\n")
          << c.field << " at " << at;
    }
  }
}

TEST(FormatAnswerTest, JsonLinesKeepTheTextAsTyped) {
  const AnswerRow row{"Ann \"A\" Caller", "2026-12-22 13:20:49", "City?",
                      "=1+1\\"};
  EXPECT_EQ(
      FormatAnswer(row, AnswerFormat::kJsonLines),
      "{\"caller\":\"Ann \\\"A\\\" Caller\",\"date\":\"2026-12-22 13:20:49\","
      "\"question\":\"City?\",\"answer\":\"=1+1\\\\\",\"origin\":\"\"}\n");
  EXPECT_EQ(AnswerHeader(AnswerFormat::kJsonLines), "");
  EXPECT_EQ(AnswerFooter(AnswerFormat::kJsonLines, true), "");
}

TEST(FormatAnswerTest, JsonIsOneArray) {
  const AnswerRow a{"A", "2026-12-22 13:20:49", "Q1", "x", "", "2:280/1"};
  const AnswerRow b{"B", "2026-12-22 13:20:50", "Q2", "y"};
  const std::string two = AnswerHeader(AnswerFormat::kJson) +
                          FormatAnswer(a, AnswerFormat::kJson, true) +
                          FormatAnswer(b, AnswerFormat::kJson, false) +
                          AnswerFooter(AnswerFormat::kJson, true);
  EXPECT_EQ(two,
            "[\n{\"caller\":\"A\",\"date\":\"2026-12-22 "
            "13:20:49\",\"question\":\"Q1\","
            "\"answer\":\"x\",\"origin\":\"2:280/1\"},\n{\"caller\":\"B\","
            "\"date\":\"2026-12-22 13:20:50\","
            "\"question\":\"Q2\",\"answer\":\"y\",\"origin\":\"\"}\n]\n");
  EXPECT_EQ(AnswerHeader(AnswerFormat::kJson) +
                AnswerFooter(AnswerFormat::kJson, false),
            "[]\n");
}

// The rows of one report share their head and tail, formatted once: each
// row still carries them whole, and a JSON array its commas across reports.
TEST(FormatAnswerTest, AReportWrittenWholeIsItsRowsOneByOne) {
  const AnswerLine lines[] = {{"Q1", "a, b"}, {"Q2", "\"x\""}};
  const ReportRows two{"Ann", "2026-12-22 13:20:49", "2:280/1", lines};
  const ReportRows none{"Bo, Second", "2026-12-22 13:20:50", "", {}};
  const struct {
    AnswerFormat format;
    const char* out;
  } cases[] = {
      {AnswerFormat::kCsv,
       "Ann,2026-12-22 13:20:49,Q1,\"a, b\",sent,pending,2:280/1\r\n"
       "Ann,2026-12-22 13:20:49,Q2,\"\"\"x\"\"\",sent,pending,2:280/1\r\n"
       "\"Bo, Second\",2026-12-22 13:20:50,,,kept,,\r\n"},
      {AnswerFormat::kJsonLines,
       "{\"caller\":\"Ann\",\"date\":\"2026-12-22 13:20:49\",\"question\":"
       "\"Q1\",\"answer\":\"a, b\",\"status\":\"sent\",\"state\":"
       "\"pending\",\"origin\":\"2:280/1\"}\n"
       "{\"caller\":\"Ann\",\"date\":\"2026-12-22 13:20:49\",\"question\":"
       "\"Q2\",\"answer\":\"\\\"x\\\"\",\"status\":\"sent\",\"state\":"
       "\"pending\",\"origin\":\"2:280/1\"}\n"
       "{\"caller\":\"Bo, Second\",\"date\":\"2026-12-22 13:20:50\","
       "\"question\":\"\",\"answer\":\"\",\"status\":\"kept\",\"state\":"
       "\"\",\"origin\":\"\"}\n"},
      {AnswerFormat::kJson,
       "\n{\"caller\":\"Ann\",\"date\":\"2026-12-22 13:20:49\",\"question\":"
       "\"Q1\",\"answer\":\"a, b\",\"status\":\"sent\",\"state\":"
       "\"pending\",\"origin\":\"2:280/1\"},\n"
       "{\"caller\":\"Ann\",\"date\":\"2026-12-22 13:20:49\",\"question\":"
       "\"Q2\",\"answer\":\"\\\"x\\\"\",\"status\":\"sent\",\"state\":"
       "\"pending\",\"origin\":\"2:280/1\"},\n"
       "{\"caller\":\"Bo, Second\",\"date\":\"2026-12-22 13:20:50\","
       "\"question\":\"\",\"answer\":\"\",\"status\":\"kept\",\"state\":"
       "\"\",\"origin\":\"\"}\n]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AnswerHeader(c.format));
    AnswerWriter writer(c.format, true, true, true);
    std::string out;
    writer.AppendReport(out, two, "sent", "pending");
    writer.AppendReport(out, none, "dropped", "");  // no lines: no row
    writer.AppendReport(out, none, "kept", "", true);
    writer.Finish(out);
    EXPECT_EQ(out, c.out);
  }
}

// A demo board whose message bases receive posts straight through the
// board's message areas, as the questionnaire's host makes them.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() {
    std::string error;
    EXPECT_TRUE(board::LayOutDemoBoard(dir_.path(), error)) << error;
    EXPECT_TRUE(board::LoadBoardConfig(dir_.path(), config_, error)) << error;
  }

  void Post(int area, const std::string& subject, const std::string& body) {
    std::string dos;
    for (char c : body) {
      if (c == '\n') dos += '\r';
      dos += c;
    }
    dir_.Write("node1/MSGTMP", dos);
    board::MessageAreas areas(
        config_, [](const std::string& line) { ADD_FAILURE() << line; });
    EXPECT_GT(areas.PostMessage("Nuvarion 2.20\xE1"
                                "1",
                                "Alex Sysop", subject, area, 1,
                                dir_.path() + "node1/"),
              0);
  }

  static std::string Report(
      const std::string& caller,
      const std::vector<std::pair<std::string, std::string>>& qa) {
    std::string body = " \n > NewUser information about " + caller + "\n\n";
    for (const auto& [q, a] : qa) {
      char line[128];
      std::snprintf(line, sizeof line, "%-48s : %-25s\n", q.c_str(), a.c_str());
      body += line;
    }
    return body +
           "\n > Written by Nuvarion 2.20\xE1"
           "1\n";
  }

  std::string Export(const AnswerFilter& filter, bool expect_ok = true) {
    std::string out;
    notes_.clear();
    EXPECT_EQ(ExportAnswers(
                  config_, filter,
                  [&](const AnswerRow& r) {
                    out += r.caller + "|" + r.question + "|" + r.answer + "\n";
                    dates_.push_back(r.date);
                  },
                  notes_),
              expect_ok);
    return out;
  }

  static std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
  }

  TempDir dir_;
  board::BoardConfig config_;
  std::vector<std::string> notes_;
  std::vector<std::string> dates_;
};

TEST_F(ExportTest, EveryReportOfEveryAreaInAreaAndMessageOrder) {
  Post(4, "New User", Report("Cy Third", {{"Country", "Norway"}}));
  Post(1, "New User",
       Report("Ann Caller", {{"Your real name", "Ann"}, {"City", "K\x94ln"}}));
  Post(2, "Welcome", "Hello Ann Caller,\nwelcome!\n");
  Post(1, "New User", "Please let me in.\n");
  Post(1, "New User", Report("Bo Second", {{"Your real name", ""}}));

  EXPECT_EQ(Export({}),
            "Ann Caller|Your real name|Ann\n"
            "Ann Caller|City|K\xC3\xB6ln\n"
            "Bo Second|Your real name|\n"
            "Cy Third|Country|Norway\n");
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0],
            "area 1 message 2: subject \"New User\" but not a new-user "
            "report; left out");
  EXPECT_EQ(dates_[0].substr(0, 10), Today());
  EXPECT_EQ(dates_[0].size(), 19u);

  AnswerFilter only4;
  only4.area = 4;
  EXPECT_EQ(Export(only4), "Cy Third|Country|Norway\n");
}

// The fields of a report are handed out where they lie in the text when
// they are printable ASCII and converted from code page 437 otherwise;
// many converted fields in one report all stay valid.
TEST_F(ExportTest, ReportsComeWholeInUtf8AndSayWhenTheyArePrintableAscii) {
  std::vector<std::pair<std::string, std::string>> cp437;
  std::string utf8_lines;
  for (int i = 0; i < 13; ++i) {
    cp437.push_back(
        {"Stra\xE1"
         "e " +
             std::to_string(i),
         "K\x94ln"});
    utf8_lines +=
        "Stra\xC3\x9F"
        "e " +
        std::to_string(i) + "=K\xC3\xB6ln;";
  }
  Post(1, "New User", Report("J\x81rgen", cp437));
  Post(1, "New User", Report("Ann Caller", {{"City", "Bonn"}, {"Tel", ""}}));
  Post(1, "New User", Report("Bo", {{"Bell", "ding\x07"}}));
  Post(1, "New User", Report("Cy", {}));
  std::vector<std::string> seen;
  EXPECT_TRUE(ExportReports(
      config_, {},
      [&](const ReportRows& r) {
        std::string s = std::string(r.caller) + "|" + std::string(r.origin) +
                        "|" + (r.printable_ascii ? "ascii" : "other") + "|";
        for (const auto& [q, a] : r.lines)
          s += std::string(q) + "=" + std::string(a) + ";";
        seen.push_back(s);
      },
      notes_));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "J\xC3\xBCrgen|2:280/1|other|" + utf8_lines,
                      "Ann Caller|2:280/1|ascii|City=Bonn;Tel=;",
                      // Controls stay: each writer escapes them its own way.
                      "Bo|2:280/1|other|Bell=ding\x07;",
                      "Cy|2:280/1|ascii|",
                  }));
}

TEST_F(ExportTest, SinceKeepsReportsFromThatDayOn) {
  Post(1, "New User", Report("Ann Caller", {{"City", "Bonn"}}));
  const auto today = board::ParseDate(Today());
  ASSERT_TRUE(today.has_value());
  const std::chrono::sys_days day{*today};
  AnswerFilter filter;
  for (const auto& [since, kept] :
       {std::pair{day - std::chrono::days{1}, true}, std::pair{day, true},
        std::pair{day + std::chrono::days{1}, false}}) {
    SCOPED_TRACE(board::FormatDate(since));
    filter.since = since;
    EXPECT_EQ(Export(filter), kept ? "Ann Caller|City|Bonn\n" : "");
  }
}

TEST_F(ExportTest, AreasWithoutABaseAreEmptyAndABrokenBaseIsAFailure) {
  EXPECT_EQ(Export({}), "");  // nothing posted yet: no base files at all
  EXPECT_TRUE(notes_.empty());
  Post(2, "New User", Report("Ann Caller", {{"City", "Bonn"}}));
  dir_.Write("msgbase/sysop.jhr", "not a JAM base");
  EXPECT_EQ(Export({}, false), "Ann Caller|City|Bonn\n");
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_NE(notes_[0].find("area 1: "), std::string::npos) << notes_[0];
}

// A base cut short fails the export and is named, and every report that is
// whole still comes out: with a short index the reports past its end too,
// with a cut text file all but the report whose text is cut.
TEST_F(ExportTest, BaseCutShortIsNamedAndEveryWholeReportExported) {
  const struct {
    const char* ext;
    off_t keep;  // bytes of the file kept
    const char* rows;
    const char* note;  // after "area 1: " and the base path
  } cases[] = {
      {".jdx", 8, "Ann|City|Bonn\nBo|City|Oslo\nCy|City|Rome\n",
       ".jdx is cut short: it indexes 1 of the 3 messages the base counts"},
      {".jdx", 0, "Ann|City|Bonn\nBo|City|Oslo\nCy|City|Rome\n",
       ".jdx is cut short: it indexes 0 of the 3 messages the base counts"},
      {".jdt", -10, "Ann|City|Bonn\nBo|City|Oslo\n", ".jdt is cut short: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.keep));
    for (const char* e : {".jhr", ".jdt", ".jdx", ".jlr"})
      ::unlink((dir_.path() + "msgbase/sysop" + e).c_str());
    Post(1, "New User", Report("Ann", {{"City", "Bonn"}}));
    Post(1, "New User", Report("Bo", {{"City", "Oslo"}}));
    Post(1, "New User", Report("Cy", {{"City", "Rome"}}));
    const std::string path = dir_.path() + "msgbase/sysop" + c.ext;
    const off_t size =
        c.keep >= 0
            ? c.keep
            : static_cast<off_t>(
                  dir_.Read("msgbase/sysop" + std::string(c.ext)).size()) +
                  c.keep;
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    EXPECT_EQ(Export({}, false), c.rows);
    ASSERT_FALSE(notes_.empty());
    EXPECT_EQ(
        notes_[0].rfind("area 1: " + dir_.path() + "msgbase/sysop" + c.note, 0),
        0u)
        << notes_[0];
  }
}

}  // namespace
}  // namespace nuvarion::sysop
