// `nuvarion applications` and `answers --incomplete` after real runs: one
// caller whose report reached the sysop, one whose post the base refused
// (its header file a folder), one who hung up halfway through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

constexpr char kDate[] = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";

// The blocks of a listing, sorted: runs within one second may come in
// either order.
std::vector<std::string> Blocks(const std::string& text) {
  std::vector<std::string> blocks;
  size_t at = 0;
  for (size_t end; (end = text.find("\n\n", at)) != std::string::npos;
       at = end + 2)
    blocks.push_back(text.substr(at, end + 1 - at));
  blocks.push_back(text.substr(at));
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

class ApplicationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bob's post finds a folder where the base's header file belongs.
    ASSERT_EQ(::mkdir((board_.dir() + "msgbase/sysop.jhr").c_str(), 0755), 0);
    ASSERT_EQ(board_.Run("Bob Post", DemoAnswers()).exit_code, 0);
    ASSERT_EQ(::rmdir((board_.dir() + "msgbase/sysop.jhr").c_str()), 0);
    ASSERT_EQ(board_.Run("Ann Caller", DemoAnswers()).exit_code, 0);
    // Eve's line drops after her second answer.
    ASSERT_EQ(board_.Run("Eve Early", "Eve Early\nMain Street 2\n").exit_code,
              0);
  }
  ProcessResult Applications(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"applications", "--board", board_.dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    return board_.Nuvarion(args);
  }
  TestBoard board_;
};

TEST_F(ApplicationsTest, TextListsEveryCallerWithWhereTheAnswersAre) {
  ProcessResult r = Applications();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      std::regex_replace(std::regex_replace(r.out, std::regex(kDate), "DATE"),
                         std::regex("badmail/[0-9-]+\\.msg"), "badmail/FILE"),
      std::regex("since \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"), "since TIME");
  EXPECT_EQ(
      Blocks(out),
      Blocks("Bob Post  DATE\n"
             "  in bad mail: the report could not be stored: cannot open " +
             board_.dir() +
             "msgbase/sysop.jhr: Is a directory\n"
             "  application pending since TIME\n"
             "  kept in badmail/FILE\n"
             "  Your real name:                    Ann Caller\n"
             "  Street and number:                 Main Street 1\n"
             "  Postal code and city:              12345 Springfield\n"
             "  State or province:                 Oregon\n"
             "  Country:                           USA\n"
             "  Voice telephone number:            +1 555 0100\n"
             "  Year of birth:                     1990\n"
             "  Where did you hear of this board?: A friend\n"
             "  What do you like to talk about?:   Retro computing\n"
             "\n"
             "Ann Caller  DATE\n"
             "  reached the sysop\n"
             "  application pending since TIME\n"
             "  from 2:280/1\n"
             "  Your real name:                    Ann Caller\n"
             "  Street and number:                 Main Street 1\n"
             "  Postal code and city:              12345 Springfield\n"
             "  State or province:                 Oregon\n"
             "  Country:                           USA\n"
             "  Voice telephone number:            +1 555 0100\n"
             "  Year of birth:                     1990\n"
             "  Where did you hear of this board?: A friend\n"
             "  What do you like to talk about?:   Retro computing\n"
             "\n"
             "Eve Early  DATE\n"
             "  in bad mail: caller left before the end\n"
             "  application incomplete since TIME\n"
             "  kept in badmail/FILE\n"
             "  Your real name:    Eve Early\n"
             "  Street and number: Main Street 2\n"))
      << r.out;
  // Oldest first: Bob's post failed before Ann called.
  EXPECT_LT(r.out.find("Bob Post"), r.out.find("Ann Caller"));

  // Nothing before tomorrow.
  r = Applications({"--since", "2999-01-01"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "No applications.\n");
}

// --area keeps the answers posted to that area and those never posted.
TEST_F(ApplicationsTest, AreaKeepsThatAreasAnswersAndThoseNeverPosted) {
  ProcessResult r = Applications({"--area", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Bob Post"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Ann Caller  "), std::string::npos) << r.out;
  r = Applications({"--area", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Bob Post"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Ann Caller  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Eve Early"), std::string::npos) << r.out;
  r = Applications({"--area", "9"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "nuvarion applications: the board has no message area 9\n");
}

// answers --format text: each report one block, as applications shows it.
TEST_F(ApplicationsTest, AnswersAsTextAreOneBlockPerReport) {
  ProcessResult r =
      board_.Nuvarion({"answers", "-b", board_.dir(), "--format", "text"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(std::regex_replace(r.out, std::regex(kDate), "DATE"),
            "Ann Caller  DATE\n"
            "  reached the sysop\n"
            "  from 2:280/1\n"
            "  Your real name:                    Ann Caller\n"
            "  Street and number:                 Main Street 1\n"
            "  Postal code and city:              12345 Springfield\n"
            "  State or province:                 Oregon\n"
            "  Country:                           USA\n"
            "  Voice telephone number:            +1 555 0100\n"
            "  Year of birth:                     1990\n"
            "  Where did you hear of this board?: A friend\n"
            "  What do you like to talk about?:   Retro computing\n");
  r = board_.Nuvarion(
      {"answers", "-b", board_.dir(), "--format", "text", "--incomplete"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Blocks(r.out).size(), 3u) << r.out;
  EXPECT_NE(r.out.find("  in bad mail: caller left before the end\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ApplicationsTest, JsonIsOneArrayThatJsonLoadReads) {
  NUVARION_NEED_PROGRAMS("python3");
  ProcessResult r = Applications({"--format", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  board_.files().Write("applications.json", r.out);
  // Each caller once, with the status of every row and the count of rows.
  const char* kScript =
      "import json, sys\n"
      "rows = json.load(open(sys.argv[1]))\n"
      "seen = {}\n"
      "for row in rows:\n"
      "    assert sorted(row) == ['answer', 'caller', 'date', 'origin', "
      "'question', 'state', 'status'], row\n"
      "    seen.setdefault(row['caller'], [row['status'], row['state'], "
      "0])[2] += 1\n"
      "for caller, (status, state, n) in sorted(seen.items()):\n"
      "    print(caller + '|' + status + '|' + state + '|' + str(n))\n";
  ProcessResult py = RunProcess({FindProgram("python3"), "-c", kScript,
                                 board_.dir() + "applications.json"},
                                "");
  ASSERT_EQ(py.exit_code, 0) << py.err << r.out;
  EXPECT_EQ(py.out,
            "Ann Caller|reached the sysop|pending|9\n"
            "Bob Post|in bad mail: the report could not be stored|pending|9\n"
            "Eve Early|in bad mail: caller left before the end|incomplete|2\n");
}

TEST_F(ApplicationsTest, AnswersTakesTheBadMailOnlyWhenAskedTo) {
  ProcessResult plain = board_.Nuvarion({"answers", "--board", board_.dir()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n') + 1),
            "caller,date,question,answer,origin\r\n");
  EXPECT_EQ(plain.out.find("Bob Post"), std::string::npos);
  EXPECT_EQ(plain.out.find("Eve Early,"), std::string::npos);
  EXPECT_NE(
      std::regex_replace(plain.out, std::regex(kDate), "DATE")
          .find("\r\nAnn Caller,DATE,Your real name,Ann Caller,2:280/1\r\n"),
      std::string::npos)
      << plain.out;

  ProcessResult all =
      board_.Nuvarion({"answers", "--board", board_.dir(), "--incomplete"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const std::string out =
      std::regex_replace(all.out, std::regex(kDate), "DATE");
  EXPECT_EQ(out.substr(0, out.find('\n') + 1),
            "caller,date,question,answer,status,origin\r\n");
  // The base's rows first, as without --incomplete, then the bad mail's.
  EXPECT_NE(
      out.find("Ann Caller,DATE,Your real name,Ann Caller,reached the sysop,"
               "2:280/1\r\n"),
      std::string::npos)
      << out;
  EXPECT_LT(out.find("Ann Caller,"), out.find("Bob Post,"));
  EXPECT_NE(
      out.find("Bob Post,DATE,Country,USA,in bad mail: the report could not be "
               "stored,\r\n"),
      std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with(
      "Eve Early,DATE,Street and number,Main Street 2,in bad mail: "
      "caller left before the end,\r\n"))
      << out;

  ProcessResult jsonl = board_.Nuvarion({"answers", "--board", board_.dir(),
                                         "--incomplete", "--format", "jsonl"});
  EXPECT_NE(
      jsonl.out.find(
          "\"answer\":\"Main Street 2\",\"status\":\"in bad mail: caller left "
          "before the end\",\"origin\":\"\"}\n"),
      std::string::npos)
      << jsonl.out;
}

// Records kept as .usr, files the sysop put there, and a FIFO or a folder
// named *.msg are passed over (never read: a FIFO would not end); the
// applications are all listed.
TEST_F(ApplicationsTest, WhatIsNotAnApplicationIsPassedOver) {
  board_.files().Write("badmail/20260101-000000-1-1.usr",
                       std::string(1024, 'x'));
  board_.files().Write("badmail/notes.txt", "The answers of Ann on node 1\r\n");
  board_.files().Write("badmail/sysop.msg",
                       "Area: 2\r\nSubject: Welcome\r\n\r\nHi\r\n");
  ASSERT_EQ(::mkfifo((board_.dir() + "badmail/fifo.msg").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((board_.dir() + "badmail/folder.msg").c_str(), 0755), 0);
  for (const char* format : {"text", "csv"}) {
    SCOPED_TRACE(format);
    ProcessResult r = Applications({"--format", format});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* caller : {"Bob Post", "Ann Caller", "Eve Early"})
      EXPECT_NE(r.out.find(caller), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Welcome"), std::string::npos);
  }
}

}  // namespace
}  // namespace nuvarion::testing
