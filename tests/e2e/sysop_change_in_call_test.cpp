// The sysop's changes to a caller who is in a session, with the real binary:
// at the password prompt (the name typed, the record read) and in the
// questionnaire. A session writes back the record it read at the name
// prompt, so a change let through there would be undone at the end of the
// call, and a deleted caller would come back without a password.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/records.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/live_caller.h"

namespace nuvarion::testing {
namespace {

constexpr char kName[] = "Ann Lee";
constexpr char kPassword[] = "secret12";

std::string Shown(const TestBoard& board) {
  return board.Nuvarion({"user", "show", "--board", board.dir(), kName}).out;
}

struct Case {
  const char* what;
  bool in_questionnaire;  // else at the password prompt
  int command;            // 0 set, 1 delete, 2 import --replace
};

TEST(SysopChangeInCall, IsRefusedAtThePasswordPromptAndInTheQuestionnaire) {
  const Case cases[] = {
      {"set at the password prompt", false, 0},
      {"delete at the password prompt", false, 1},
      {"import --replace at the password prompt", false, 2},
      {"set in the questionnaire", true, 0},
      {"delete in the questionnaire", true, 1},
      {"import --replace in the questionnaire", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    // The account: signed up, then the line dropped before any answer, so
    // the questionnaire is asked again at the next call.
    const ProcessResult made = board.Nuvarion(
        {"run", "--board", board.dir(), "--logon", "--raw", "--fast"},
        std::string(kName) + "\ny\n" + kPassword + "\n" + kPassword + "\n\n");
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_NE(Shown(board).find("Password         set"), std::string::npos);

    LiveCaller caller(board, {"--logon"});
    caller.Type(std::string(kName) + "\n" +
                (c.in_questionnaire ? std::string(kPassword) + "\n" : ""));
    ASSERT_TRUE(caller.WaitAtPrompt());

    host::UserRecord file_record;
    file_record.SetName(kName);
    file_record.SetLevel(99);
    board.files().Write(
        "ann.usr",
        std::string(reinterpret_cast<const char*>(file_record.data()),
                    file_record.size()));
    const std::vector<std::vector<std::string>> commands = {
        {"user", "set", "--board", board.dir(), "--level", "5", "--expires",
         "2030-01-01", kName},
        {"user", "delete", "--board", board.dir(), kName},
        {"user", "import", "--board", board.dir(), "--replace",
         board.dir() + "ann.usr"},
    };
    const ProcessResult sysop =
        board.Nuvarion(commands[static_cast<size_t>(c.command)]);
    EXPECT_EQ(sysop.exit_code, 1) << sysop.out;
    EXPECT_NE(sysop.err.find("Ann Lee is on line now on node 1"),
              std::string::npos)
        << sysop.err;

    caller.Type(
        std::string(c.in_questionnaire ? "" : std::string(kPassword) + "\n") +
        DemoAnswers());
    EXPECT_EQ(caller.HangUpAndWait(), 0);

    const std::string shown = Shown(board);
    // The level the finished questionnaire gives, not the sysop's 5 or 99.
    EXPECT_NE(shown.find("Level            20\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Expires          2030-01-01"), std::string::npos);
    EXPECT_NE(shown.find("Password         set\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace nuvarion::testing
