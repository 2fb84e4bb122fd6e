// An application's life as the board keeps it, end to end in line mode
// (--raw): a questionnaire with nothing to ask, the states sqlite3 reads in
// users.db, the sysop's scripted review and what the caller is told next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

ProcessResult LogOn(const TestBoard& board, const std::string& typed) {
  return board.Nuvarion(
      {"run", "--board", board.dir(), "--logon", "--raw", "--fast"}, typed);
}

// A new caller's logon lines: name, the sign-up confirmed, the password
// twice, the board's own language.
std::string SignUp(const std::string& name, const std::string& password) {
  return name + "\ny\n" + password + "\n" + password + "\n\n";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(NothingToAsk, TheQuestionnaireRunsOnceAndIsFinished) {
  TestBoard board;
  board.WriteIni("NUVARION.INI", "MSGAREA=1\nMSGTO=Alex Sysop\nMSGTYPE=E\n");
  ProcessResult r = LogOn(board, SignUp("Nora Nothing", "secret1"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = LogOn(board, "Nora Nothing\nsecret1\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("waits for the sysop"), std::string::npos) << r.out;
  const std::string log = board.Log();
  EXPECT_EQ(Count(log, "questionnaire started for Nora Nothing"), 1u) << log;
  const std::string flag =
      RunProcess({"/usr/bin/sqlite3", board.dir() + "users.db",
                  "SELECT questionnaire_finished, application_state FROM users "
                  "WHERE folded_name = 'nora nothing'"},
                 "")
          .out;
  EXPECT_EQ(flag, "1|pending\n");
}

}  // namespace
}  // namespace nuvarion::testing
