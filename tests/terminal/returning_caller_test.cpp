// Callers who come back, through a real telnet client in a real terminal
// (tmux) on the board served by socat: a new caller signs up with a
// password and hangs up in the middle of the questionnaire, logs on again
// with it and finishes, is told they are registered the next time, and
// three wrong passwords get nobody in. New names are turned away by
// pattern and by the limit per address.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/support/sqlite_open.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

const std::string kPassword = "tiger-lily-42";

// One column of a caller's row in users.db, read with SQLite itself.
std::string Column(const TestBoard& board, const std::string& column,
                   const std::string& folded_name) {
  sqlite3* db = nullptr;
  std::string value = "(error)";
  if (OpenTestSqlite(board.dir() + "users.db", &db, SQLITE_OPEN_READONLY) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT " + column +
                            " FROM users WHERE folded_name = '" + folded_name +
                            "'";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_NULL)
        value = "NULL";
      else if (rc == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      else if (rc == SQLITE_DONE)
        value = "(none)";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return value;
}

// The same through the sqlite3 program, as a sysop reads the states.
std::string SqliteColumn(const TestBoard& board, const std::string& column,
                         const std::string& folded_name) {
  std::string out =
      RunProcess({FindProgram("sqlite3"), board.dir() + "users.db",
                  "SELECT " + column + " FROM users WHERE folded_name = '" +
                      folded_name + "'"},
                 "")
          .out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool LogShows(const TestBoard& board, const std::string& line) {
  for (int i = 0; i < 250; ++i) {
    if (board.Log().find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// socat with `fork`: one board process, and node, for each connection.
class Served {
 public:
  explicit Served(const TestBoard& board)
      : port_(FreeLoopbackPort()),
        server_({FindProgram("socat"),
                 "TCP-LISTEN:" + std::to_string(port_) +
                     ",bind=127.0.0.1,reuseaddr,fork",
                 "EXEC:" + NuvarionBinary() +
                     " run --telnet --logon --fast --node auto --board " +
                     board.dir()},
                board.dir() + "socat.log") {}
  bool Ready() const { return port_ > 0 && server_.ListeningOn(port_); }
  std::string Telnet() const {
    return "telnet 127.0.0.1 " + std::to_string(port_) + "; echo TELNET-OVER";
  }

 private:
  int port_;
  Daemon server_;
};

void LogOn(const TmuxPane& pane, const std::string& name,
           const std::string& password) {
  ASSERT_TRUE(pane.WaitFor("Your name: "));
  pane.Type(name);
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Your password: "));
  pane.Type(password);
  pane.Keys({"Enter"});
}

TEST(ReturningCallerTest, HangsUpLogsOnAgainFinishesAndIsRegistered) {
  NUVARION_NEED_PROGRAMS("tmux", "socat", "telnet", "sqlite3");
  TestBoard board;
  const Served served(board);
  ASSERT_TRUE(served.Ready());

  {  // Signs up, answers one question and hangs up.
    const TmuxPane pane(served.Telnet());
    SignUp(pane, "Rita Return", kPassword);
    PassScreen(pane, "Welcome, new caller!");
    ASSERT_TRUE(pane.WaitFor("Your real name : "));
    pane.Type("rita return");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Street and number : "));
  }  // the terminal goes, and telnet with it: the connection closes
  ASSERT_TRUE(
      LogShows(board, "board: session of Rita Return ended (caller hung up"))
      << board.Log();
  EXPECT_EQ(Column(board, "questionnaire_finished", "rita return"), "NULL");
  EXPECT_EQ(Column(board, "remote_address", "rita return"), "127.0.0.1");
  EXPECT_EQ(Column(board, "substr(password_hash, 1, 3)", "rita return"), "$y$");

  // The first answer is in the journal already, as sqlite3 reads it.
  EXPECT_EQ(RunProcess({FindProgram("sqlite3"), board.dir() + "users.db",
                        "SELECT a.question || '=' || a.answer FROM "
                        "application_answers a JOIN users u ON u.id = "
                        "a.user_id WHERE u.folded_name = 'rita return'"},
                       "")
                .out,
            "Your real name=Rita Return\n");
  EXPECT_EQ(SqliteColumn(board, "application_state", "rita return"),
            "incomplete");

  {  // Back with the password, in other letter case: the questionnaire
     // again, the first answer in its field; Enter keeps it.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "RITA return", kPassword);
    ASSERT_TRUE(pane.WaitFor(
        "Your questionnaire was not finished: it starts again now."));
    PassScreen(pane, "Welcome, new caller!");
    ASSERT_TRUE(pane.WaitFor("Your real name : Rita Return"));
    pane.Keys({"Enter"});
    for (const DemoAnswer& a : kDemoMainAnswers) {
      if (a.prompt == kDemoMainAnswers[0].prompt) continue;
      SCOPED_TRACE(a.prompt);
      ASSERT_TRUE(pane.WaitFor(a.prompt));
      pane.Type(a.typed);
      pane.Keys({"Enter"});
    }
    ASSERT_TRUE(
        pane.WaitFor("Do you want to tell us about your business? : [y/N] "));
    pane.Type("n");
    ASSERT_TRUE(pane.WaitFor("Download the rules of this board? [Y/n] "));
    pane.Type("n");
    ASSERT_TRUE(pane.WaitFor("Download the board information? [Y/n] "));
    pane.Type("n");
    PassScreen(pane, "Thank you. Enjoy the board!");
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }
  ASSERT_TRUE(LogShows(board, "board: session of Rita Return ended\n"))
      << board.Log();
  EXPECT_NE(board.Log().find("board: Rita Return logged on from 127.0.0.1\n"),
            std::string::npos);
  EXPECT_EQ(Column(board, "questionnaire_finished", "rita return"), "1");
  EXPECT_EQ(SqliteColumn(board, "application_state", "rita return"), "pending");
  // The report the questionnaire wrote holds the answer kept.
  const ProcessResult report = RunProcess(
      {NuvarionBinary(), "msg", "read", "--board", board.dir(), "1", "1"}, "");
  EXPECT_TRUE(std::regex_search(report.out,
                                std::regex("Your real name +: Rita Return")))
      << report.out;

  {  // Pending: told since when, and a key before the line drops.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "Rita Return", kPassword);
    ASSERT_TRUE(pane.WaitFor("Your application waits for the sysop since "));
    ASSERT_TRUE(pane.WaitFor("Press any key"));
    EXPECT_EQ(pane.Capture().find("TELNET-OVER"), std::string::npos);
    pane.Keys({"Space"});
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }
  const ProcessResult approved =
      RunProcess({NuvarionBinary(), "applications", "approve", "--board",
                  board.dir(), "--as", "Regular", "Rita Return"},
                 "");
  ASSERT_EQ(approved.exit_code, 0) << approved.err;
  EXPECT_NE(RunProcess({NuvarionBinary(), "user", "show", "--board",
                        board.dir(), "Rita Return"},
                       "")
                .out.find("Level            20\n"),
            std::string::npos);

  {  // Approved: told once, then registered; a key before the line drops.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "Rita Return", kPassword);
    ASSERT_TRUE(pane.WaitFor("your application was approved"));
    ASSERT_TRUE(pane.WaitFor("You are registered already, Rita Return."));
    ASSERT_TRUE(pane.WaitFor("Hello Rita Return,"));
    ASSERT_TRUE(pane.WaitFor("Press any key"));
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }
  ASSERT_TRUE(LogShows(
      board, "board: Rita Return is registered already; session ended\n"))
      << board.Log();
  {  // Registered: no news the second time.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "Rita Return", kPassword);
    ASSERT_TRUE(pane.WaitFor("Press any key"));
    EXPECT_EQ(pane.Capture().find("approved"), std::string::npos)
        << pane.Capture();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }

  {  // Three wrong passwords.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "Rita Return", "wrong-one");
    ASSERT_TRUE(pane.WaitFor("That password is wrong."));
    for (const char* wrong : {"wrong-two", "tiger-lily-43"}) {
      pane.Type(wrong);
      pane.Keys({"Enter"});
    }
    ASSERT_TRUE(pane.WaitFor("Three wrong passwords. Goodbye."));
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
    EXPECT_EQ(pane.Capture().find("wrong-"), std::string::npos)
        << pane.Capture();
  }
  ASSERT_TRUE(
      LogShows(board,
               "board: 3 wrong passwords for Rita Return from 127.0.0.1; "
               "caller let go\n"))
      << board.Log();
  const std::string log = board.Log();
  for (const std::string& typed :
       {kPassword, std::string("wrong-"), std::string("tiger-lily")})
    EXPECT_EQ(log.find(typed), std::string::npos) << typed << "\n" << log;
  // Nor is it in the record, the report or anything else the board keeps.
  const ProcessResult grep =
      RunProcess({"/bin/grep", "-r", "-l", "tiger-lily", board.dir()}, "");
  EXPECT_EQ(grep.out, "") << grep.out;
}

TEST(ReturningCallerTest, DeniedNamesAndTheLimitPerAddress) {
  NUVARION_NEED_PROGRAMS("tmux", "socat", "telnet");
  TestBoard board;
  std::string ini = board.files().Read("board.ini");
  const size_t at = ini.find("[Board]");
  ASSERT_NE(at, std::string::npos) << ini;
  ini.insert(at + 7, "\nNewCallersPerHour = 1\nDenyNames = denied.txt");
  board.files().Write("board.ini", ini);
  board.files().Write("denied.txt", "; no staff impostors\n*admin*\nsysop*\n");
  const Served served(board);
  ASSERT_TRUE(served.Ready());

  {
    const TmuxPane pane(served.Telnet());
    ASSERT_TRUE(pane.WaitFor("Your name: "));
    pane.Type("The Admin");
    pane.Keys({"Enter"});
    ASSERT_TRUE(
        pane.WaitFor("That name is not available. Please choose another one."));
    SignUp(pane, "First Caller", kPassword);
    PassScreen(pane, "Welcome, new caller!");
    ASSERT_TRUE(pane.WaitFor("Your real name : "));
  }
  ASSERT_TRUE(LogShows(board, "board: session of First Caller ended"))
      << board.Log();
  EXPECT_NE(board.Log().find(
                "board: name The Admin from 127.0.0.1 turned away by the "
                "pattern *admin* (DenyNames)\n"),
            std::string::npos)
      << board.Log();

  {  // One new caller an hour from 127.0.0.1: the second is turned away.
    const TmuxPane pane(served.Telnet());
    ASSERT_TRUE(pane.WaitFor("Your name: "));
    // A typo first: No to signing it up, and the name prompt again.
    pane.Type("Second Calller");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Sign up as Second Calller? [y/N] "));
    pane.Type("n");
    ASSERT_TRUE(
        pane.WaitFor("Sign up as Second Calller? [y/N] No\n\nYour "
                     "name: "));
    pane.Type("Second Caller");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Sign up as Second Caller? [y/N] "));
    pane.Type("y");
    ASSERT_TRUE(
        pane.WaitFor("No more new callers from your address this hour."));
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }
  ASSERT_TRUE(
      LogShows(board,
               "board: new caller Second Caller from 127.0.0.1 turned away: "
               "1 new callers from there in the last hour "
               "(NewCallersPerHour 1)\n"))
      << board.Log();
  EXPECT_EQ(Column(board, "count(*)", "second caller"), "0");

  {  // A returning caller from there is no new one.
    const TmuxPane pane(served.Telnet());
    LogOn(pane, "First Caller", kPassword);
    ASSERT_TRUE(pane.WaitFor(
        "Your questionnaire was not finished: it starts again now."));
  }
}

}  // namespace
}  // namespace nuvarion::testing
