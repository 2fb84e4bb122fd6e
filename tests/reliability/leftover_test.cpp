// What a session leaves when it cannot settle (kill -9), and answers that
// reached no report although another post happens to hold them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/reliability/lock_holder.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/process_watch.h"

namespace nuvarion::testing {
namespace {

using namespace std::chrono_literals;

TEST(Leftovers, AKilledSessionIsNotListedAndItsReportIsKeptByTheNext) {
  TestBoard board;
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(NuvarionBinary().c_str(), "nuvarion", "run", "--board",
            board.dir().c_str(), "--user", "Eve", "--raw", "--fast", "--node",
            "2", nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  // The caller answers the main questions and stays at the follow-up gate.
  const std::string typed = MainAnswers();
  ASSERT_EQ(::write(in[1], typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  // At the gate: every typed byte taken and the run blocked for the next,
  // the note written and the report file open (what it holds so far may
  // still sit in the module's buffer).
  ASSERT_TRUE(WaitUntil([&] {
    int queued = -1;
    return ::ioctl(in[1], FIONREAD, &queued) == 0 && queued == 0 &&
           WaitsForInputOn(pid, 0) && board.files().Exists("userdoes.2") &&
           board.files().Exists("node2/NUVARION.TMP");
  }));
  ProcessResult alive = board.Nuvarion({"who", "--board", board.dir()});
  EXPECT_EQ(alive.out.rfind("Node 2: Eve, on line since ", 0), 0u) << alive.out;
  EXPECT_NE(alive.out.find(": Using Nuvarion 2.20"), std::string::npos)
      << alive.out;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(in[1]);
  ASSERT_TRUE(board.files().Exists("node2/NUVARION.TMP"));
  ASSERT_TRUE(board.files().Exists("userdoes.2"));
  const std::string left = board.files().Read("node2/NUVARION.TMP");

  ProcessResult who = board.Nuvarion({"who", "--board", board.dir()});
  EXPECT_EQ(who.exit_code, 0);
  EXPECT_EQ(who.out, "Nobody is on line.\n");

  ProcessResult next = board.Run("Finn", DemoAnswers(), {"--node", "2"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  const std::string log = board.Log();
  EXPECT_NE(
      log.find(
          "board: the answers of an earlier caller that were not delivered are "
          "kept in " +
          board.dir() + "badmail/"),
      std::string::npos)
      << log;
  EXPECT_NE(
      log.find(
          "board: node 2 was left by a session that died; its activity note is "
          "removed"),
      std::string::npos);
  // Kept before Finn's run wrote its own report in the same place.
  EXPECT_LT(log.find("answers of an earlier caller"),
            log.find("questionnaire started for Finn"));
  EXPECT_NE(BadMail(board).find(left), std::string::npos) << BadMail(board);
  EXPECT_NE(board.Log().find("board: session of Finn ended\n"),
            std::string::npos);
  EXPECT_FALSE(board.files().Exists("node2/NUVARION.TMP"));
}

// A session killed (kill -9) at each step after the questionnaire's last
// write: the answers whole in MSGTMP with the report post waiting for the
// sysop base's lock, then with the report posted and the welcome waiting
// for its base. The next session on the node keeps what was not posted in
// bad mail, says so, and keeps nothing twice.
TEST(Leftovers, ASessionKilledOnTheWayToThePostLosesNoAnswers) {
  const struct {
    const char* held;  // the base whose lock another program holds
    bool draft_only;   // killed while the answers were in MSGTMP alone
  } cases[] = {
      {"msgbase/sysop.jhr", true},
      {"msgbase/welcome.jhr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    TestBoard board;
    {
      std::string ini = board.files().Read("board.ini");
      ini.insert(ini.find("[Board]") + 7, "\nLockWaitSeconds = 60");
      board.files().Write("board.ini", ini);
    }
    // Finn, the next caller, types the demo answers: Eve's differ.
    std::string typed = MainAnswers();
    typed.replace(0, typed.find('\n'), "Eve Killed");
    typed += "n\n\n\n";
    auto holder = std::make_unique<LockHolder>(board, c.held, 1);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::close(in[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(NuvarionBinary().c_str(), "nuvarion", "run", "--board",
              board.dir().c_str(), "--user", "Eve", "--raw", "--fast", "--node",
              "2", nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    struct Reap {
      pid_t pid;
      ~Reap() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } reap{pid};
    ASSERT_EQ(::write(in[1], typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    // In the lock wait: the base open and the run asleep between tries.
    ASSERT_TRUE(WaitUntil([&] {
      return HasOpen(pid, board.dir() + c.held) && Sleeping(pid);
    })) << board.Log();
    ASSERT_TRUE(board.files().Exists("node2/MSGTMP"));
    ASSERT_FALSE(board.files().Exists("node2/NUVARION.TMP"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    reap.pid = 0;
    ::close(in[1]);
    holder.reset();

    ProcessResult next = board.Run("Finn", DemoAnswers(), {"--node", "2"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    const std::string log = board.Log();
    const size_t kept_line = log.find(
        "board: the answers of an earlier caller were not yet posted when the "
        "session died (they were in " +
        board.dir() + "node2/MSGTMP); they are kept in " + board.dir() +
        "badmail/");
    EXPECT_EQ(kept_line != std::string::npos, c.draft_only) << log;
    if (c.draft_only) {
      // Kept before Finn's answers could overwrite them.
      EXPECT_LT(kept_line, log.find("questionnaire started for Finn"));
    }
    EXPECT_EQ(BadMail(board).find("Eve Killed") != std::string::npos,
              c.draft_only)
        << BadMail(board);
    EXPECT_FALSE(board.files().Exists("node2/REPORT.OPN"));

    // The board's reader: Eve's report is in the sysop base exactly when it
    // is not in bad mail.
    board::jam::BaseReader reader;
    std::string problem;
    ASSERT_TRUE(reader.Open(board.dir() + "msgbase/sysop", problem)) << problem;
    int eves = 0;
    for (size_t i = 0; i < reader.size(); ++i) {
      board::jam::Message m;
      if (reader.Read(i, m, problem) ==
              board::jam::BaseReader::Slot::kMessage &&
          m.text.find("Eve Killed") != std::string::npos)
        ++eves;
    }
    EXPECT_EQ(eves, c.draft_only ? 0 : 1);
    // Eve's report (when posted) and Finn's, whole by both readers.
    EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem),
              c.draft_only ? 1 : 2)
        << problem;

    ProcessResult all =
        board.Nuvarion({"answers", "--board", board.dir(), "--incomplete"});
    ASSERT_EQ(all.exit_code, 0) << all.err;
    const size_t listed = all.out.find("Eve Killed,");
    if (c.draft_only) {
      ASSERT_NE(listed, std::string::npos) << all.out;
      EXPECT_NE(all.out.find("in bad mail", listed), std::string::npos)
          << all.out;
    } else {
      EXPECT_NE(all.out.find("Eve Killed,"), std::string::npos) << all.out;
      EXPECT_EQ(all.out.find("in bad mail"), std::string::npos) << all.out;
    }
  }
}

// Answers that the welcome message happens to hold (the caller's name, "2")
// say nothing about whether the sysop got them: only the report post does.
TEST(Delivery, TheTranscriptIsKeptUnlessTheReportItselfWasStored) {
  struct Case {
    const char* msgtype;  // nullptr: no MSGTYPE at all
    bool transcript_kept;
  } cases[] = {{nullptr, true}, {"X", true}, {"E", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgtype ? c.msgtype : "none");
    TestBoard board;
    SetIniKey(board, "NUVARION.INI", "MSGTYPE", c.msgtype);
    board.files().Write("text/WELCOME.TXT", "Hello ~N, Alex 2 welcome\r\n");
    // Name, then every other question answered with "2".
    std::string typed = "Alex\n";
    for (int i = 1; i < 9; ++i) typed += "2\n";
    ProcessResult r = board.Run("Alex", typed + "n\n\n\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string log = board.Log();
    ASSERT_TRUE(
        board.files().Exists("msgbase/welcome.jhr"));  // the welcome was posted
    const bool logged =
        log.find(
            "board: the answers of Alex reached no report; the board's "
            "own copy is kept in ") != std::string::npos;
    EXPECT_EQ(logged, c.transcript_kept) << log;
    EXPECT_EQ(BadMail(board).find("Your real name : Alex") != std::string::npos,
              c.transcript_kept)
        << BadMail(board);
  }
}

}  // namespace
}  // namespace nuvarion::testing
