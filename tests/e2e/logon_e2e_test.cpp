// `nuvarion run --logon` end to end in line mode (--raw): the names a record
// can hold, the language picked at logon, records from before passwords,
// and the password kept out of everything the board writes.
#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

ProcessResult LogOn(const TestBoard& board, const std::string& typed,
                    const std::vector<std::string>& extra = {"--fast"}) {
  std::vector<std::string> args = {"run", "--board", board.dir(), "--logon",
                                   "--raw"};
  args.insert(args.end(), extra.begin(), extra.end());
  return board.Nuvarion(args, typed);
}

std::string Shown(const TestBoard& board, const std::string& name) {
  return board.Nuvarion({"user", "show", "--board", board.dir(), name}).out;
}

// A new caller's logon lines: name, password twice, the board's own language.
std::string NewCaller(const std::string& name, const std::string& password) {
  return name + "\ny\n" + password + "\n" + password + "\n\n";
}

TEST(LogonRun, NamesLongerThanTheRecordAreRefusedWhole) {
  TestBoard board;
  const std::string longest(35, 'n'),
      too_long = "A Name Of Forty-Four Characters, Far Too Long";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const ProcessResult r = board.Run(too_long, DemoAnswers());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "nuvarion run: the name '" + too_long +
                         "' is longer than the 35 characters a record holds\n");
    EXPECT_EQ(board.Run(longest, DemoAnswers()).exit_code, 0);
  }
  EXPECT_NE(board.Log().find("session of " + longest + " ended\n"),
            std::string::npos);

  const ProcessResult logon = LogOn(board, too_long + "\n");
  EXPECT_EQ(logon.exit_code, 0) << logon.err;
  EXPECT_NE(logon.out.find(
                "That name is too long: a name has at most 35 characters."),
            std::string::npos);
}

TEST(LogonRun, ANewCallerPicksTheLanguageUnlessItIsGiven) {
  TestBoard board;
  // 2 is Deutsch, NUVARION.INI's one language entry.
  ProcessResult r = LogOn(board,
                          "Dora Anruferin\ny\nsecret1\nsecret1\n2\n"
                          "Dora\nWeg 1\n10115 Berlin\nde\n030 1234\n\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\x06  1\x07  English\n\x06  2\x07  Deutsch\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Ihr wirklicher Name"), std::string::npos);
  EXPECT_NE(Shown(board, "Dora Anruferin").find("Language         Deutsch\n"),
            std::string::npos);
  // Approved, and back again: the welcome shown is the one of her
  // language's file.
  ASSERT_EQ(board
                .Nuvarion({"applications", "approve", "--board", board.dir(),
                           "Dora Anruferin"})
                .exit_code,
            0);
  r = LogOn(board, "Dora Anruferin\nsecret1\n");
  EXPECT_NE(r.out.find("\x06Hallo Dora Anruferin,\n"), std::string::npos)
      << r.out;

  r = LogOn(board, "Ann Caller\ny\nsecret1\nsecret1\n" + DemoAnswers(),
            {"--fast", "--language", "Deutsch"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Which language"), std::string::npos);
  EXPECT_NE(Shown(board, "Ann Caller").find("Language         Deutsch\n"),
            std::string::npos);
}

TEST(LogonRun, CapitalsOfCodePage437LettersFindTheCaller) {
  TestBoard board;
  // Typed in UTF-8 as a terminal sends it.
  ASSERT_EQ(
      LogOn(board, NewCaller("J\xC3\xBCrgen Kr\xC3\xA4mer", "secret1") + "J\n")
          .exit_code,
      0);
  const ProcessResult r =
      LogOn(board, "J\xC3\x9CRGEN KR\xC3\x84MER\nsecret1\n" + DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Welcome back, J\x81rgen Kr\x84mer."),
            std::string::npos);
  EXPECT_NE(board.Log().find(
                "board: questionnaire ended for J\xC3\xBCrgen Kr\xC3\xA4mer\n"),
            std::string::npos)
      << board.Log();
}

// Records made before passwords (here by --user, which asks for none): one
// whose questionnaire never ended may choose a password; one that finished
// is not logged on by name alone. --user itself runs as it always did.
TEST(LogonRun, ARecordWithoutAPassword) {
  TestBoard board;
  ASSERT_EQ(board.Run("Half Done", "Half\n").exit_code, 0);
  ASSERT_EQ(board.Run("All Done", DemoAnswers()).exit_code, 0);

  ProcessResult r = LogOn(board, "all done\nsecret1\nsecret1\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      r.out.find("This name has no password. Please ask the sysop to set one."),
      std::string::npos);
  EXPECT_NE(board.Log().find(
                "board: All Done from an unknown address is registered but has "
                "no password; not logged on\n"),
            std::string::npos);
  EXPECT_EQ(board.Run("All Done", DemoAnswers()).exit_code,
            0);  // --user: no password

  r = LogOn(board, "half done\nnewpass1\nnewpass1\n" + DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Your name has no password yet: please choose one now."),
            std::string::npos);
  // From now on the password is needed, and the questionnaire is done.
  r = LogOn(board, "Half Done\nsecret1\nsecret1\nsecret1\n");
  EXPECT_NE(r.out.find("Three wrong passwords. Goodbye."), std::string::npos);
  ASSERT_EQ(board
                .Nuvarion({"applications", "approve", "--board", board.dir(),
                           "Half Done"})
                .exit_code,
            0);
  r = LogOn(board, "Half Done\nnewpass1\n");
  EXPECT_NE(r.out.find("You are registered already, Half Done."),
            std::string::npos);
  // With the welcome the questionnaire posted to them.
  EXPECT_NE(r.out.find(
                "The welcome message you were sent:\n\n\x06Hello Half Done,\n"),
            std::string::npos)
      << r.out;
}

TEST(LogonRun, ThePasswordIsWrittenNowhere) {
  TestBoard board;
  // Hangs up after two answers: the undelivered answers go to bad mail.
  ProcessResult r = LogOn(
      board, NewCaller("Pat Private", "Zebra-Crossing-7") + "Pat\nLane 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Zebra"), std::string::npos);
  // A wrong one, then the right one (the pause between tries is timed on
  // the fake clock in LogonTest.EachWrongPasswordIsFollowedByThePause).
  r = LogOn(board, "Pat Private\nZebra-Crossing-8\nZebra-Crossing-7\n" +
                       DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(board.Log().find(
                "board: Pat Private logged on from an unknown address after 1 "
                "wrong password\n"),
            std::string::npos)
      << board.Log();
  const ProcessResult grep =
      RunProcess({"/bin/grep", "-r", "-l", "Zebra", board.dir()}, "");
  EXPECT_EQ(grep.exit_code, 1) << grep.out;
  EXPECT_NE(
      RunProcess({"/bin/grep", "-r", "-l", "Lane 1", board.dir() + "badmail"},
                 "")
          .out,
      "");  // the bad mail that was searched is there
}

}  // namespace
}  // namespace nuvarion::testing
