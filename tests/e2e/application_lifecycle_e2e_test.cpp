// An application's life as the board keeps it, end to end in line mode
// (--raw): a questionnaire with nothing to ask, the states sqlite3 reads in
// users.db, the sysop's scripted review and what the caller is told next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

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

// What sqlite3 answers to `sql` on the board's users.db, the last line end
// taken off.
std::string Sql(const TestBoard& board, const std::string& sql) {
  std::string out =
      RunProcess({FindProgram("sqlite3"), board.dir() + "users.db", sql}, "")
          .out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string State(const TestBoard& board, const std::string& folded) {
  return Sql(board,
             "SELECT application_state || '|' || "
             "coalesce(application_settled_by, '') || '|' || "
             "coalesce(application_reason, '') FROM users WHERE folded_name = "
             "'" +
                 folded + "'");
}

void SetBoardKey(const TestBoard& board, const std::string& line) {
  std::string ini = board.files().Read("board.ini");
  ini.insert(ini.find("[Board]") + 7, "\r\n" + line);
  board.files().Write("board.ini", ini);
}

// Waits for a line in the log that a process of its own writes (the
// ApplicationCommand's watcher), at most ten seconds.
bool LogShows(const TestBoard& board, const std::string& part) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (board.Log().find(part) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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

// The sysop's scripted verdicts: the preset's level and expiry, what the
// caller reads next, and the refusals with their exit statuses.
TEST(ScriptedReview, ApproveAndDenyAreToldAtTheNextLogon) {
  NUVARION_NEED_PROGRAMS("sqlite3");
  TestBoard board;
  for (const char* name : {"Ann Caller", "Dan Denied", "Tom Trial"})
    ASSERT_EQ(LogOn(board, SignUp(name, "secret1") + DemoAnswers()).exit_code,
              0);
  ASSERT_EQ(
      LogOn(board, SignUp("Ian Incomplete", "secret1") + "Ian\n").exit_code, 0);
  EXPECT_EQ(State(board, "ann caller"), "pending||");
  EXPECT_EQ(State(board, "ian incomplete"), "incomplete||");

  auto verdict = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--board", board.dir()});
    args.insert(args.begin(), "applications");
    return board.Nuvarion(args);
  };
  ProcessResult r = verdict({"approve", "--as", "regular", "ann caller"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "the application of Ann Caller is approved as Regular (level 20, "
            "no expiry)\n");
  r = verdict({"approve", "--as", "Trial", "Tom Trial"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = verdict({"deny", "--reason", "Please use your real name.", "Dan Denied"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(State(board, "ann caller"), "approved|Alex Sysop|");
  EXPECT_EQ(State(board, "dan denied"),
            "denied|Alex Sysop|Please use your real name.");
  const std::string log = board.Log();
  EXPECT_NE(log.find("node 0  sysop: the application of Dan Denied is denied: "
                     "Please use your real name.\n"),
            std::string::npos)
      << log;

  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } refusals[] = {
      {{"approve", "Nobody Here"},
       1,
       "nuvarion applications approve: no application of Nobody Here\n"},
      {{"approve", "Ann Caller"},
       1,
       "nuvarion applications approve: the application of Ann Caller is "
       "approved already\n"},
      {{"deny", "--reason", "no", "Dan Denied"},
       1,
       "nuvarion applications deny: the application of Dan Denied is denied "
       "already\n"},
      {{"approve", "--as", "Gold", "Ian Incomplete"},
       2,
       "nuvarion applications approve: board.ini has no [Validation Gold] "
       "preset\n"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args.back());
    r = verdict(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
  }

  const std::string shown_ann =
      board.Nuvarion({"user", "show", "--board", board.dir(), "Ann Caller"})
          .out;
  EXPECT_NE(shown_ann.find("Level            20\n"), std::string::npos);
  EXPECT_NE(shown_ann.find("Expires          no expiry\n"), std::string::npos)
      << shown_ann;
  EXPECT_NE(shown_ann.find("Application      approved "), std::string::npos);
  const std::string shown_tom =
      board.Nuvarion({"user", "show", "--board", board.dir(), "Tom Trial"}).out;
  EXPECT_NE(shown_tom.find("Level            15\n"), std::string::npos);
  EXPECT_EQ(shown_tom.find("Expires          no expiry\n"), std::string::npos);

  // The caller learns it at the next logon, the approval once.
  r = LogOn(board, "Ann Caller\nsecret1\n");
  EXPECT_NE(r.out.find("your application was approved"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("You are registered already, Ann Caller."),
            std::string::npos);
  r = LogOn(board, "Ann Caller\nsecret1\n");
  EXPECT_EQ(r.out.find("approved"), std::string::npos) << r.out;
  r = LogOn(board, "Dan Denied\nsecret1\n");
  EXPECT_NE(r.out.find("The sysop's reason: \x06Please use your real name."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Your real name"), std::string::npos);
  // The name stays his: nobody signs up as Dan Denied again.
  r = LogOn(board, "dan denied\nsecret9\nsecret9\nsecret9\n");
  EXPECT_EQ(r.out.find("Sign up as"), std::string::npos);
  EXPECT_NE(r.out.find("Three wrong passwords"), std::string::npos);

  // The listing shows each state and filters by it.
  r = board.Nuvarion({"applications", "--board", board.dir(), "--pending"});
  EXPECT_EQ(r.out, "No applications.\n") << r.out;
  r = board.Nuvarion({"applications", "--board", board.dir(), "--state",
                      "denied", "--format", "csv"});
  EXPECT_EQ(Count(r.out, ",denied,2:280/1\r\n"), 9u) << r.out;
  EXPECT_EQ(Count(r.out, "\r\n"), 10u) << r.out;
  r = board.Nuvarion(
      {"applications", "--board", board.dir(), "--caller", "ANN CALLER"});
  EXPECT_NE(r.out.find("  application approved "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Tom Trial"), std::string::npos);
  r = board.Nuvarion(
      {"applications", "--board", board.dir(), "--state", "waiting"});
  EXPECT_EQ(r.exit_code, 2);
}

TEST(ScriptedReview, AutoValidationApprovesAtOnce) {
  NUVARION_NEED_PROGRAMS("sqlite3");
  TestBoard board;
  SetBoardKey(board, "Validation = auto");
  ASSERT_EQ(
      LogOn(board, SignUp("Ann Caller", "secret1") + DemoAnswers()).exit_code,
      0);
  EXPECT_EQ(State(board, "ann caller"), "approved|auto|");
  const ProcessResult r = LogOn(board, "Ann Caller\nsecret1\n");
  EXPECT_NE(r.out.find("You are registered already"), std::string::npos);
  EXPECT_EQ(r.out.find("approved"), std::string::npos) << r.out;
}

// A reset password: the code the sysop was shown, then a new password; the
// old password no longer works, and the code is written nowhere.
TEST(PasswordReset, TheCodeIsNeededAndKeptNowhere) {
  TestBoard board;
  ASSERT_EQ(
      LogOn(board, SignUp("Ann Caller", "secret1") + DemoAnswers()).exit_code,
      0);
  ProcessResult r = board.Nuvarion({"user", "set", "--board", board.dir(),
                                    "--reset-password", "ann caller"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string code =
      r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1, 9);
  ASSERT_TRUE(std::regex_match(
      code, std::regex("[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}")))
      << r.out;

  r = LogOn(board, "Ann Caller\nsecret1\nsecret1\nsecret1\n");
  EXPECT_NE(r.out.find("Your password was reset by the sysop."),
            std::string::npos);
  EXPECT_NE(r.out.find("Three wrong codes. Goodbye."), std::string::npos)
      << r.out;
  r = LogOn(board, "Ann Caller\n" + code + "\nnewpass1\nnewpass1\n");
  EXPECT_NE(r.out.find("Now choose your new password."), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("waits for the sysop"), std::string::npos);
  r = LogOn(board, "Ann Caller\nnewpass1\n");
  EXPECT_NE(r.out.find("waits for the sysop"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("one-time code"), std::string::npos);  // spent
  EXPECT_EQ(RunProcess({"/bin/grep", "-r", "-l", code, board.dir()}, "").out,
            "");
  EXPECT_NE(board.Log().find("password of Ann Caller chosen after a reset"),
            std::string::npos);
}

// The sysop's program hears of each application once the line is settled:
// the caller, state, address and node in its environment, the answers in
// a JSON file; its exit status and first line in the log.
TEST(ApplicationCommand, AShellScriptIsToldOfTheApplication) {
  NUVARION_NEED_PROGRAMS("python3");
  TestBoard board;
  board.files().Write(
      "hooks/told.sh",
      "#!/bin/sh\n"
      "env | grep '^NUVARION_' | sort > \"$NUVARION_BOARD/env.txt\"\n"
      "cp \"$NUVARION_ANSWERS\" \"$NUVARION_BOARD/answers.json\"\n"
      "echo \"told the sysop of $NUVARION_USER\"\n"
      "echo second line\n"
      "exit 3\n");
  ASSERT_EQ(::chmod((board.dir() + "hooks/told.sh").c_str(), 0755), 0);
  SetBoardKey(board, "ApplicationCommand = hooks/told.sh");
  ASSERT_EQ(
      LogOn(board, SignUp("Ann Caller", "secret1") + DemoAnswers()).exit_code,
      0);
  ASSERT_TRUE(LogShows(board, "first line: told the sysop of Ann Caller\n"))
      << board.Log();
  EXPECT_NE(board.Log().find("board: ApplicationCommand " + board.dir() +
                             "hooks/told.sh for Ann Caller (pending): exit "
                             "status 3; first line: told the sysop of Ann "
                             "Caller\n"),
            std::string::npos)
      << board.Log();
  EXPECT_EQ(std::regex_replace(board.files().Read("env.txt"),
                               std::regex("application-[0-9]+\\.json"),
                               "application-PID.json"),
            "NUVARION_ADDRESS=\n"
            "NUVARION_ANSWERS=" +
                board.dir() +
                "node1/application-PID.json\n"
                "NUVARION_BOARD=" +
                board.dir() +
                "\n"
                "NUVARION_NODE=1\n"
                "NUVARION_STATE=pending\n"
                "NUVARION_USER=Ann Caller\n");
  const char* kScript =
      "import json, sys\n"
      "a = json.load(open(sys.argv[1]))\n"
      "print(a['name'], a['state'], len(a['answers']))\n"
      "print(a['answers'][0]['question'] + '=' + a['answers'][0]['answer'])\n";
  const ProcessResult py = RunProcess(
      {FindProgram("python3"), "-c", kScript, board.dir() + "answers.json"},
      "");
  EXPECT_EQ(py.out, "Ann Caller pending 12\nYour real name=Ann Caller\n")
      << py.err;
  // The answers file does not outlive the program.
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", "ls " + board.dir() + "node1"}, "")
                .out.find("application-"),
            std::string::npos);

  // A caller who leaves early: incomplete.
  ASSERT_EQ(LogOn(board, SignUp("Eve Early", "secret1") + "Eve\n").exit_code,
            0);
  EXPECT_TRUE(LogShows(board, "hooks/told.sh for Eve Early (incomplete): "))
      << board.Log();
}

// An application left unfinished longer than AbandonedDays goes, with its
// journal; a recent one stays.
TEST(AbandonedApplications, AreRemovedWithTheirJournal) {
  NUVARION_NEED_PROGRAMS("sqlite3");
  TestBoard board;
  ASSERT_EQ(LogOn(board, SignUp("Old Leaver", "secret1") + "Old\n").exit_code,
            0);
  ASSERT_EQ(LogOn(board, SignUp("New Leaver", "secret1") + "New\n").exit_code,
            0);
  Sql(board,
      "UPDATE users SET last_call = strftime('%s','now') - 31 * 86400 WHERE "
      "folded_name = 'old leaver'");
  ASSERT_EQ(Sql(board, "SELECT count(*) FROM application_answers"), "2");
  ASSERT_EQ(LogOn(board, "New Leaver\nsecret1\n").exit_code, 0);
  EXPECT_EQ(Sql(board, "SELECT folded_name FROM users ORDER BY id"),
            "new leaver");
  EXPECT_EQ(Sql(board, "SELECT count(*) FROM application_answers"), "1");
  EXPECT_NE(board.Log().find("board: the incomplete application of Old Leaver "
                             "is removed with its answers: no call in 30 days "
                             "(AbandonedDays)\n"),
            std::string::npos)
      << board.Log();
}

// A users.db of the layout before applications is migrated in place: a
// finished questionnaire counts as approved, as the board behaved then.
TEST(UsersDbMigration, AnEarlierBaseGainsItsApplications) {
  NUVARION_NEED_PROGRAMS("sqlite3");
  TestBoard board;
  ASSERT_EQ(board.Run("Done Before", DemoAnswers()).exit_code, 0);
  ASSERT_EQ(board.Run("Half Before", "Half\n").exit_code, 0);
  // Back to the first layout, rows and all.
  Sql(board,
      "DROP TABLE application_answers; DROP INDEX users_by_application;"
      "ALTER TABLE users DROP COLUMN application_state;"
      "ALTER TABLE users DROP COLUMN application_started;"
      "ALTER TABLE users DROP COLUMN application_finished;"
      "ALTER TABLE users DROP COLUMN application_settled;"
      "ALTER TABLE users DROP COLUMN application_settled_by;"
      "ALTER TABLE users DROP COLUMN application_reason;"
      "ALTER TABLE users DROP COLUMN application_address;"
      "ALTER TABLE users DROP COLUMN application_told;"
      "ALTER TABLE users DROP COLUMN reset_code_hash;"
      "ALTER TABLE users DROP COLUMN reset_expires;"
      "PRAGMA user_version = 1;");
  ASSERT_EQ(Sql(board, "PRAGMA user_version"), "1");
  const ProcessResult r =
      board.Nuvarion({"user", "show", "--board", board.dir(), "Done Before"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Application      approved "), std::string::npos)
      << r.out;
  EXPECT_EQ(Sql(board, "PRAGMA user_version"), "3");
  EXPECT_EQ(State(board, "done before"), "approved|auto|");
  EXPECT_EQ(State(board, "half before"), "incomplete||");
  // And the base goes on: the half-done caller finishes now.
  ASSERT_EQ(board.Run("Half Before", DemoAnswers()).exit_code, 0);
  EXPECT_EQ(State(board, "half before"), "pending||");
}

}  // namespace
}  // namespace nuvarion::testing
