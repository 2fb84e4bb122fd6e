// `nuvarion answers` reading back what real runs of the questionnaire posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

// Answers for the demo board's questions, one per line: the nine main
// questions, the gate, the four follow-up questions (when the gate is
// answered yes), then no to both download offers.
constexpr char kAnn[] =
    "Ann Caller\nMain Street 1\n12345 Springfield\nOregon\nusa\n+1 555 "
    "1234\n1970\n"
    "A friend, \"Bob\"\nRetro, BBSes\ny\nAcme\n555 1\n555 2\n=1+2\nn\nn\n";
// A German caller answers the questions of NUVDEU.INI, typing UTF-8.
constexpr char kJuergen[] =
    "J\xC3\xBCrgen\nHauptstra\xC3\x9F"
    "e 5\n10115 Berlin\nDeutschland\n030 1234\nn\nn\n";

class AnswersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(board_.Run("Ann Caller", kAnn).exit_code, 0);
    ASSERT_EQ(
        board_.Run("Juergen", kJuergen, {"--language", "Deutsch"}).exit_code,
        0);
  }
  // The output with every date of the runs taken out, so it can be compared
  // whole; every row must have had one.
  static std::string WithoutDates(const std::string& out) {
    static const std::regex kDate("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    const size_t rows =
        static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    const auto dates =
        std::distance(std::sregex_iterator(out.begin(), out.end(), kDate),
                      std::sregex_iterator());
    EXPECT_EQ(static_cast<size_t>(dates) + (out.rfind("caller,", 0) == 0), rows)
        << out;
    return std::regex_replace(out, kDate, "");
  }
  TestBoard board_;
};

TEST_F(AnswersCommandTest, CsvHoldsEveryAnswerOfEveryRun) {
  ProcessResult r = board_.Nuvarion({"answers", "--board", board_.dir()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      WithoutDates(r.out),
      "caller,date,question,answer,origin\r\n"
      "Ann Caller,,Your real name,Ann Caller,2:280/1\r\n"
      "Ann Caller,,Street and number,Main Street 1,2:280/1\r\n"
      "Ann Caller,,Postal code and city,12345 Springfield,2:280/1\r\n"
      "Ann Caller,,State or province,Oregon,2:280/1\r\n"
      "Ann Caller,,Country,USA,2:280/1\r\n"
      "Ann Caller,,Voice telephone number,+1 555 1234,2:280/1\r\n"
      "Ann Caller,,Year of birth,1970,2:280/1\r\n"
      "Ann Caller,,Where did you hear of this board?,\"A friend, "
      "\"\"Bob\"\"\",2:280/1\r\n"
      "Ann Caller,,What do you like to talk about?,\"Retro, BBSes\",2:280/1\r\n"
      "Ann Caller,,Company name,Acme,2:280/1\r\n"
      "Ann Caller,,Data telephone number,555 1,2:280/1\r\n"
      "Ann Caller,,Fax number,555 2,2:280/1\r\n"
      "Ann Caller,,Anything else the sysop should know?,'=1+2,2:280/1\r\n"
      "Juergen,,Ihr wirklicher Name,J\xC3\xBCrgen,2:280/1\r\n"
      "Juergen,,Strasse und Hausnummer,Hauptstra\xC3\x9F"
      "e 5,2:280/1\r\n"
      "Juergen,,Postleitzahl und Ort,10115 Berlin,2:280/1\r\n"
      "Juergen,,Land,DEUTSCHLAND,2:280/1\r\n"
      "Juergen,,Telefonnummer,030 1234,2:280/1\r\n")
      << Visible(r.out);
}

TEST_F(AnswersCommandTest, JsonLinesFilteredByAreaAndDay) {
  ProcessResult r =
      board_.Nuvarion({"answers", "--board", board_.dir(), "--format", "jsonl",
                       "--area", "1", "--since", "2000-01-01"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string first = r.out.substr(0, r.out.find('\n') + 1);
  EXPECT_EQ(WithoutDates(first),
            "{\"caller\":\"Ann Caller\",\"date\":\"\",\"question\":\"Your real "
            "name\","
            "\"answer\":\"Ann Caller\",\"origin\":\"2:280/1\"}\n");
  EXPECT_NE(r.out.find("\"answer\":\"=1+2\",\"origin\":\"2:280/1\"}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"answer\":\"Hauptstra\xC3\x9F"
                       "e 5\",\"origin\":\"2:280/1\"}\n"),
            std::string::npos);

  // Area 2 holds the welcome messages; tomorrow has no reports yet.
  r = board_.Nuvarion({"answers", "--board", board_.dir(), "--area", "2"});
  EXPECT_EQ(r.out, "caller,date,question,answer,origin\r\n");
  r = board_.Nuvarion(
      {"answers", "--board", board_.dir(), "--since", "2100-01-01"});
  EXPECT_EQ(r.out, "caller,date,question,answer,origin\r\n");
}

// Python's own json module reads what a tool would: one array, or one
// object a line.
constexpr char kReadBoth[] = R"(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    rows = json.load(f)
with open(sys.argv[2], encoding="utf-8") as f:
    lines = [json.loads(line) for line in f]
assert isinstance(rows, list), type(rows)
assert rows == lines, (rows, lines)
print(len(rows), sorted(rows[0]), rows[7]["answer"], rows[-1]["caller"], rows[-1]["answer"])
)";

TEST_F(AnswersCommandTest, JsonIsOneArrayAndJsonlOneObjectALine) {
  const ProcessResult array =
      board_.Nuvarion({"answers", "--board", board_.dir(), "--format", "json"});
  const ProcessResult lines = board_.Nuvarion(
      {"answers", "--board", board_.dir(), "--format", "jsonl"});
  ASSERT_EQ(array.exit_code, 0) << array.err;
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  board_.files().Write("rows.json", array.out);
  board_.files().Write("rows.jsonl", lines.out);
  const ProcessResult read =
      RunProcess({"/usr/bin/env", "python3", "-c", kReadBoth,
                  board_.dir() + "rows.json", board_.dir() + "rows.jsonl"},
                 "");
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(
      read.out,
      "18 ['answer', 'caller', 'date', 'origin', 'question'] A friend, \"Bob\" "
      "Juergen 030 1234\n")
      << read.err;

  // No report at all is still an array: an empty one.
  const ProcessResult none = board_.Nuvarion(
      {"answers", "--board", board_.dir(), "--format", "json", "--area", "2"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.out, "[]\n");
  const ProcessResult no_lines = board_.Nuvarion(
      {"answers", "--board", board_.dir(), "--format", "jsonl", "--area", "2"});
  EXPECT_EQ(no_lines.out, "");
}

// A .jdt that lost its contents (zeroed, size kept) drops the reports; the
// sysop is told, and a script sees it in the exit status.
TEST_F(AnswersCommandTest, AZeroedTextFileIsDamageAndExitOne) {
  const std::string jdt = board_.dir() + "msgbase/sysop.jdt";
  const std::string text = board_.files().Read("msgbase/sysop.jdt");
  ASSERT_FALSE(text.empty());
  board_.files().Write("msgbase/sysop.jdt", std::string(text.size(), '\0'));
  ProcessResult r = board_.Nuvarion({"answers", "--board", board_.dir()});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, "caller,date,question,answer,origin\r\n");
  EXPECT_NE(r.err.find("nuvarion answers: area 1 message 1: its text in " +
                       board_.dir() +
                       "msgbase/sysop.jdt holds NUL bytes where the report "
                       "should be: the file is damaged; left out\n"),
            std::string::npos)
      << r.err;
}

TEST_F(AnswersCommandTest, BadArgumentsGiveExitTwo) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--area", "9"},
        {"--area", "x"},
        {"--since", "2026-02-30"},
        {"--format", "xml"},
        {"--area"}}) {
    SCOPED_TRACE(extra[0] + (extra.size() > 1 ? " " + extra[1] : ""));
    std::vector<std::string> args = {"answers", "--board", board_.dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = board_.Nuvarion(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace nuvarion::testing
