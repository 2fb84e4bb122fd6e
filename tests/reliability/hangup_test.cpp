// A caller who hangs up at any wait of the run: the session ends cleanly,
// what was written stays, the node is free for the next caller and the log
// says what happened.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

struct HangUp {
  const char* wait;
  std::string input;  // what the caller typed before the line dropped
  void (*setup)(const TestBoard&);
  const char* log_says;  // besides the hang-up itself
  const char* level;     // the level the record keeps
  const char* bad_mail;  // in the bad-mail folder afterwards ("" none)
  bool report_posted;
};

void NoSetup(const TestBoard&) {}
void NoMsgArea(const TestBoard& b) {
  SetIniKey(b, "NUVARION.INI", "MSGAREA", nullptr);
}
void KalmirHangsUp(const TestBoard& b) {
  SetIniKey(b, "NUVARION.INI", "KALMIR", "yes");
  WriteModule(b, "KALMIR", "kill -HUP $$");
}
void DialChekHangsUp(const TestBoard& b) {
  WriteModule(b, "DIALCHEK.PEX", "kill -HUP $$");
}

const HangUp kHangUps[] = {
    {"a question", "Ann Caller\nMain Street 1\n", NoSetup, "", "10",
     "Street and number                                : Main Street 1", false},
    {"a forced question asked again", "\n", NoSetup, "", "10",
     " > NewUser information about Eve", false},
    {"the follow-up gate", MainAnswers(), NoSetup, "", "10",
     "What do you like to talk about?                  : Retro computing",
     false},
    {"a download offer", MainAnswers() + "n\n", NoSetup, "", "10", "", true},
    {"a wait for Enter", "", NoMsgArea, "NUVARION: No MSGAREA in NUVARION.INI",
     "10", "", false},
    {"inside Kalmir", MainAnswers() + "y\n", KalmirHangsUp,
     "KALMIR ended by signal 1", "10", "", true},
};

TEST(HangUp, AtEveryWaitTheSessionEndsAndTheNodeIsFree) {
  for (const HangUp& c : kHangUps) {
    SCOPED_TRACE(c.wait);
    TestBoard board;
    c.setup(board);
    ProcessResult r = board.Run("Eve", c.input, {"--node", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string log = board.Log();
    EXPECT_NE(log.find("node 3  board: caller hung up (end of input); module "
                       "ended as on a "
                       "lost carrier\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.log_says), std::string::npos) << log;
    EXPECT_NE(log.find("board: session of Eve ended (caller hung up"),
              std::string::npos);
    EXPECT_NE(UserShow(board, "Eve")
                  .find(std::string("Level            ") + c.level + "\n"),
              std::string::npos);
    // Nothing of the session claims the node or waits to be overwritten.
    EXPECT_FALSE(board.files().Exists("userdoes.3"));
    EXPECT_FALSE(board.files().Exists("node3/NUVARION.TMP"));
    if (*c.bad_mail == '\0') {
      EXPECT_EQ(BadMail(board), "");
    } else {
      EXPECT_NE(BadMail(board).find(c.bad_mail), std::string::npos)
          << BadMail(board);
    }
    EXPECT_EQ(board.files().Exists("msgbase/sysop.jhr"), c.report_posted);

    // The next caller on the same node goes all the way through.
    c.setup(board);
    ProcessResult next = board.Run("Finn", DemoAnswers(), {"--node", "3"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    if (c.setup == NoSetup) {
      EXPECT_NE(board.Log().find("board: session of Finn ended\n"),
                std::string::npos)
          << board.Log();
      EXPECT_NE(UserShow(board, "Finn").find("Level            20\n"),
                std::string::npos);
    }
  }
}

// A companion module that loses the line ends by itself; no wait comes
// after it, so the run finishes and the upgrade it made is saved.
TEST(HangUp, InsideDialChekTheRunFinishesWithTheUpgrade) {
  TestBoard board;
  DialChekHangsUp(board);
  ProcessResult r = board.Run("Eve", DemoAnswers(), {"--node", "2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = board.Log();
  EXPECT_NE(log.find("DIALCHEK.PEX ended by signal 1\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("board: session of Eve ended\n"), std::string::npos)
      << log;
  EXPECT_NE(UserShow(board, "Eve").find("Level            20\n"),
            std::string::npos);
  EXPECT_FALSE(board.files().Exists("userdoes.2"));
  EXPECT_EQ(BadMail(board), "");
}

}  // namespace
}  // namespace nuvarion::testing
