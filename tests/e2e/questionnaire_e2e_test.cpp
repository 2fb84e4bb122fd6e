// The questionnaire through the real program on a board made by
// `nuvarion init`: what the caller is asked and the report left in MSGTMP.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

// No welcome message, so MSGTMP still holds the answer report when the run
// ends.
constexpr char kIni[] =
    "MSGAREA=1\n"
    "MSGTO=Alex Sysop\n"
    "MSGTYPE=E\n"
    "ANSI1=NUVSTART\n"
    "ANSI2=NUVEND\n"
    "question1=Which of our message areas will you read most?\n"
    "ForceAnswer1=Y\n"
    "question2=Street and number\n"
    "ForceAnswer2=N\n"
    "question3=Country\n"
    "inputmode3=1\n"
    "length3=3\n"
    "question5=Never asked\n"
    "ForceAnswer5=X\n"
    "BOOLQUESTION=Tell us about your business?\n"
    "bquestion2=Company name\n"
    "COMPANY=2\n";

std::string Line(const char* q, const char* a) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-48s : %-25s\r\n", q, a);
  return buf;
}

TEST(QuestionnaireEndToEnd, ReportInMsgTmpHasBothSetsInTheirColumns) {
  TestBoard board;
  board.WriteIni("NUVARION.INI", kIni);
  // An empty first answer to the forced question, which is asked again; an
  // empty street; a country typed in lower case (mode 1 upper-cases it);
  // yes to the gate; the company.
  ProcessResult r =
      board.Run("Ann Caller", "\nRetro computing\n\nusa\ny\nAcme Widgets\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const std::string forced =
      "\n\n\x07Which of our message areas will you read most? : \x06";
  const size_t first = r.out.find(forced);
  ASSERT_NE(first, std::string::npos) << Visible(r.out);
  EXPECT_NE(r.out.find(forced, first + 1), std::string::npos)
      << "asked again after an empty answer";
  EXPECT_EQ(r.out.find("Never asked"), std::string::npos);

  const std::string expected =
      std::string(" \r\n > NewUser information about Ann Caller\r\n\r\n") +
      Line("Which of our message areas will you read most?",
           "Retro computing") +
      Line("Street and number", "") + Line("Country", "USA") +
      Line("Never asked", "") + Line("Company name", "Acme Widgets") +
      "\r\n > Written by Nuvarion 2.20\xE1"
      "1\r\n";
  EXPECT_EQ(board.files().Read("node1/MSGTMP"), expected)
      << Visible(board.files().Read("node1/MSGTMP"));
  EXPECT_FALSE(board.files().Exists("node1/NUVARION.TMP"));
}

}  // namespace
}  // namespace nuvarion::testing
