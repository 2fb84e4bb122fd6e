// `nuvarion review` as the sysop sees it in a real terminal (tmux): the
// pending applications oldest first, with their answers and notes, settled
// with one key each; sqlite3 reads the states afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

std::string Sql(const TestBoard& board, const std::string& sql) {
  std::string out =
      RunProcess({FindProgram("sqlite3"), board.dir() + "users.db", sql}, "")
          .out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ReviewTest, TheSysopSettlesEachApplicationWithOneKey) {
  NUVARION_NEED_PROGRAMS("tmux", "sqlite3");
  TestBoard board;
  for (const char* name : {"Ann Caller", "Ann Calle", "Bob Post"})
    ASSERT_EQ(board.Run(name, DemoAnswers()).exit_code, 0);
  // Finished in this order; two from one address.
  Sql(board,
      "UPDATE users SET application_finished = application_started + 60 * "
      "id, application_address = "
      "CASE WHEN id < 3 THEN '192.0.2.7' ELSE '198.51.100.1' END");

  const TmuxPane pane(NuvarionBinary() + " review --board " + board.dir() +
                      "; echo REVIEW-OVER");
  ASSERT_TRUE(pane.WaitFor("Application 1 of 3: Ann Caller"));
  const std::string first = pane.Capture();
  for (const char* shown :
       {"Signed up  ", " from 192.0.2.7",
        "Note       another application from 192.0.2.7: Ann Calle (pending)",
        "Note       a name within two letters of Ann Calle's", "(took 1 min)",
        "1  approve as Regular (level 20, no expiry): A regular member",
        "2  approve as Trial (level 15, 30 days): A month on trial",
        "d  deny with a reason"}) {
    EXPECT_NE(first.find(shown), std::string::npos) << shown << "\n" << first;
  }
  EXPECT_EQ(first.find("Bob Post"), std::string::npos);
  // The answers from the journal, in one column.
  EXPECT_TRUE(std::regex_search(
      first, std::regex("\n  Your real name: +Ann Caller\n  Street and "
                        "number: +Main Street 1\n")))
      << first;

  pane.Type("1");  // approved as Regular; on to the next
  ASSERT_TRUE(pane.WaitFor("Application 2 of 3: Ann Calle"));
  ASSERT_TRUE(pane.WaitFor(
      "the application of Ann Caller is approved as Regular (level 20, no "
      "expiry)"));
  pane.Type("s");  // skipped
  ASSERT_TRUE(pane.WaitFor("Application 3 of 3: Bob Post"));
  pane.Type("d");
  ASSERT_TRUE(pane.WaitFor("Reason for the caller (Enter alone: back): "));
  pane.Type("Please call with your real name");
  pane.Keys({"Enter"});
  // Denied; back to the one still waiting.
  ASSERT_TRUE(pane.WaitFor("Application 2 of 3: Ann Calle"));
  ASSERT_TRUE(
      pane.WaitFor("the application of Bob Post is denied: Please "
                   "call with your real name"));
  pane.Keys({"Left"});
  ASSERT_TRUE(pane.WaitFor("Application 1 of 3: Ann Caller"));
  pane.Type("2");  // settled already: nothing happens to it
  ASSERT_TRUE(pane.WaitFor("This one is settled already."));
  pane.Type("q");
  ASSERT_TRUE(pane.WaitFor("2 of 3 applications settled."));
  ASSERT_TRUE(pane.WaitFor("REVIEW-OVER"));

  EXPECT_EQ(Sql(board,
                "SELECT folded_name || '|' || application_state || '|' || "
                "coalesce(application_reason, '') FROM users ORDER BY id"),
            "ann caller|approved|\n"
            "ann calle|pending|\n"
            "bob post|denied|Please call with your real name");
  EXPECT_NE(RunProcess({NuvarionBinary(), "user", "show", "--board",
                        board.dir(), "Ann Caller"},
                       "")
                .out.find("Level            20\n"),
            std::string::npos);
}

// Ctrl-C ends the review as q does, the terminal given back.
TEST(ReviewTest, CtrlCEndsIt) {
  NUVARION_NEED_PROGRAMS("tmux");
  TestBoard board;
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code, 0);
  const TmuxPane pane(NuvarionBinary() + " review --board " + board.dir() +
                      "; stty -a | grep -o ' icanon'; echo REVIEW-OVER");
  ASSERT_TRUE(pane.WaitFor("Application 1 of 1: Ann Caller"));
  pane.Keys({"C-c"});
  ASSERT_TRUE(pane.WaitFor("0 of 1 applications settled."));
  ASSERT_TRUE(pane.WaitFor(" icanon\nREVIEW-OVER"));
}

TEST(ReviewTest, WantsATerminal) {
  TestBoard board;
  const ProcessResult r = board.Nuvarion({"review", "--board", board.dir()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("the review needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::testing
