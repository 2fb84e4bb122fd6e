// Locks held by another program (a JAM tool, a stuck node): every wait has
// LockWaitSeconds as its deadline, and a caller who goes while the board
// waits ends the session at once. The holder is a separate python3 process
// taking real fcntl locks, as any other tool on the board would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/reliability/lock_holder.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/process_watch.h"

namespace nuvarion::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void SetLockWait(const TestBoard& board, int seconds) {
  std::string ini = board.files().Read("board.ini");
  ini.insert(ini.find("[Board]") + 7,
             "\nLockWaitSeconds = " + std::to_string(seconds));
  board.files().Write("board.ini", ini);
}

struct Held {
  const char* file;
  int length;  // 1: the JAM lock byte; 0: the whole file; -1: a database
  const char* log_says;
  const char* bad_mail;  // kept whole in the bad-mail folder
  // Messages in the bases once the lock is gone; -1: no base was made.
  int reports, welcomes;
};

TEST(LockWait, PastTheDeadlineEverythingIsKeptAndTheRunEnds) {
  const Held cases[] = {
      {"msgbase/sysop.jhr", 1,
       "Message to area 1 failed: cannot lock {}msgbase/sysop.jhr: another "
       "process held "
       "it for 1000 ms; the message is kept in ",
       "Street and number                                : Main Street 1", -1,
       1},
      {"msgid.dat", 0,
       "Message to area 1 failed: cannot lock {}msgid.dat: another process "
       "held it for "
       "1000 ms; the message is kept in ",
       "Hello Eve", -1, -1},
      {"users.db", -1,
       "cannot save the record of Eve: cannot write {}users.db: ", "", 1, 1},
      // The board's own write lock of the user base, held by a stuck node.
      {"users.lock", 0,
       "cannot save the record of Eve: cannot write {}users.db: another node "
       "held its write lock past the 1 s wait; the record is kept in ",
       "", 1, 1},
  };
  for (const Held& c : cases) {
    SCOPED_TRACE(c.file);
    TestBoard board;
    SetLockWait(board, 1);
    // Eve is known before the lock is taken: a new caller's record is made
    // under the users lock.
    ASSERT_EQ(board.Run("Eve", "\n", {}).exit_code, 0);
    auto holder = std::make_unique<LockHolder>(board, c.file, c.length);
    const auto start = Clock::now();
    ProcessResult r = board.Run("Eve", DemoAnswers());
    const auto took = Clock::now() - start;
    holder.reset();
    // What did reach the bases is whole, for the board and for fidonet-jam.
    std::string problem;
    EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem), c.reports)
        << problem;
    EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/welcome", problem),
              c.welcomes)
        << problem;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LT(took, 20s);  // the default deadline alone would be 30 s a wait
    std::string says = c.log_says;
    says.replace(says.find("{}"), 2, board.dir());
    const std::string log = board.Log();
    EXPECT_NE(log.find(says), std::string::npos) << log;
    // The script's input has ended by the welcome post: a wait there ends
    // as a hang-up, the welcome kept too.
    EXPECT_NE(log.find("board: session of Eve ended"), std::string::npos)
        << log;
    EXPECT_NE(BadMail(board).find(c.bad_mail), std::string::npos)
        << BadMail(board);
    if (std::string(c.file).rfind("users.", 0) == 0) {
      EXPECT_NE(log.find("the record is kept in " + board.dir() + "badmail/"),
                std::string::npos)
          << log;
      const std::vector<std::string> kept = FilesIn(board, "badmail");
      EXPECT_TRUE(
          std::any_of(kept.begin(), kept.end(), [](const std::string& n) {
            return n.size() > 4 && n.substr(n.size() - 4) == ".usr";
          }));
    }
  }
}

TEST(LockWait, MsgAndAnswersSayTheBaseIsBusy) {
  TestBoard board;
  ASSERT_EQ(board.Run("Eve", DemoAnswers()).exit_code, 0);
  SetLockWait(board, 1);
  auto holder = std::make_unique<LockHolder>(board, "msgbase/sysop.jhr", 1);
  const std::string busy =
      board.dir() + "msgbase/sysop is busy: cannot lock " + board.dir() +
      "msgbase/sysop.jhr: another process held it for 1000 ms";
  const std::vector<std::vector<std::string>> commands = {
      {"msg", "list", "--board", board.dir(), "1"},
      {"msg", "read", "--board", board.dir(), "1", "1"},
      {"answers", "--board", board.dir()},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    ProcessResult r = board.Nuvarion(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(busy), std::string::npos) << r.err;
  }
  // The readers that gave up changed nothing.
  holder.reset();
  std::string problem;
  EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem), 1)
      << problem;
}

// `nuvarion run` on a connection the test keeps (a socket, as a caller's
// line is), so the caller can stay on line or hang up.
class BackgroundRun {
 public:
  BackgroundRun(const TestBoard& board, const std::string& typed,
                bool hang_up) {
    int in[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::close(in[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(NuvarionBinary().c_str(), "nuvarion", "run", "--board",
              board.dir().c_str(), "--user", "Eve", "--raw", "--fast", nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    if (::write(in[1], typed.data(), typed.size()) !=
        static_cast<ssize_t>(typed.size()))
      ADD_FAILURE() << "cannot type";
    if (hang_up) {
      ::close(in[1]);
    } else {
      in_ = in[1];
    }
  }
  ~BackgroundRun() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 when the run is still going after `limit`.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  bool reaped_ = false;
};

// Waits until the module has copied its report into MSGTMP: the post, and
// with it the lock wait, comes next.
bool ReportCopied(const TestBoard& board) {
  for (int i = 0; i < 500; ++i) {
    if (board.files().Exists("node1/MSGTMP") &&
        !board.files().Exists("node1/NUVARION.TMP"))
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(LockWait, AHangUpOrSigtermDuringTheWaitEndsTheSessionAtOnce) {
  struct Case {
    const char* how;
    bool hang_up;  // the line ends after the gate; else SIGTERM in the wait
    const char* reason;
  } cases[] = {
      {"hang-up", true, "caller hung up (end of input)"},
      {"SIGTERM", false, "session ended by SIGTERM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TestBoard board;
    SetLockWait(board, 60);
    LockHolder holder(board, "msgbase/sysop.jhr", 1);
    BackgroundRun run(board, MainAnswers() + "n\n", c.hang_up);
    ASSERT_TRUE(ReportCopied(board));
    if (!c.hang_up) {
      // In the wait: the base open and the run asleep between tries (a
      // hang-up is seen at the first try, before any sleep).
      ASSERT_TRUE(WaitUntil([&] {
        return HasOpen(run.pid(), board.dir() + "msgbase/sysop.jhr") &&
               Sleeping(run.pid());
      }));
      ::kill(run.pid(), SIGTERM);
    }
    EXPECT_EQ(run.Wait(10s), 0);
    const std::string log = board.Log();
    EXPECT_NE(log.find(std::string("board: ") + c.reason +
                       "; module ended as on a lost carrier\n"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("msgbase/sysop.jhr: the wait for its lock was called off; the "
                 "message is kept in "),
        std::string::npos)
        << log;
    EXPECT_NE(BadMail(board).find("Retro computing"), std::string::npos);
    EXPECT_FALSE(board.files().Exists("userdoes.1"));
    EXPECT_NE(log.find("board: session of Eve ended ("), std::string::npos)
        << log;
  }
}

// Nodes saving at once queue for the user base's write lock asleep in the
// kernel: a new caller's run, whose record is made at the start, waits in
// fcntl (not between polls) while another process holds the board's
// write lock, and goes on as soon as it is let go.
TEST(LockWait, ABoardWriterQueuesInTheKernelForTheUserBase) {
  TestBoard board;
  SetLockWait(board, 60);
  auto holder = std::make_unique<LockHolder>(board, "users.lock", 0);
  BackgroundRun run(board, DemoAnswers(), true);
  ASSERT_TRUE(WaitUntil([&] { return WaitsForLock(run.pid()); }));
  holder.reset();
  EXPECT_EQ(run.Wait(10s), 0);
  const std::string log = board.Log();
  EXPECT_NE(log.find("board: new caller Eve"), std::string::npos) << log;
  EXPECT_NE(log.find("board: session of Eve ended"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
}

// A script's input (a pipe) that has ended is no hang-up: its run waits for
// a lock another program holds a while, and its posts reach the base. The
// welcome is the last post, made when every line of the script is read.
TEST(LockWait, AScriptWhoseInputEndedWaitsAndPostsIntoTheBase) {
  TestBoard board;
  SetLockWait(board, 20);
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code,
            0);  // both bases made
  const size_t log_before = board.Log().size();
  const size_t kept_before = FilesIn(board, "badmail").size();
  auto holder = std::make_unique<LockHolder>(board, "msgbase/welcome.jhr", 1);
  // Let go once the run waits for it (or has ended without waiting).
  std::atomic<bool> ended = false;
  std::thread release([&] {
    const std::string base = board.dir() + "msgbase/welcome.jhr";
    WaitUntil([&] {
      const pid_t run = DescendantNamed(::getpid(), "nuvarion");
      return ended || (run > 0 && HasOpen(run, base) && Sleeping(run));
    });
    holder.reset();
  });
  ProcessResult r = board.Run("Eve", DemoAnswers());
  ended = true;
  release.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = board.Log().substr(log_before);
  EXPECT_EQ(log.find("hung up"), std::string::npos) << log;
  EXPECT_NE(log.find("board: session of Eve ended\n"), std::string::npos)
      << log;
  EXPECT_EQ(FilesIn(board, "badmail").size(), kept_before) << BadMail(board);
  const ProcessResult list =
      board.Nuvarion({"msg", "list", "--board", board.dir(), "2"});
  EXPECT_NE(list.out.find("Alex Sysop            Eve"), std::string::npos)
      << list.out;
  std::string problem;
  EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem), 2)
      << problem;
  EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/welcome", problem), 2)
      << problem;
}

}  // namespace
}  // namespace nuvarion::testing
