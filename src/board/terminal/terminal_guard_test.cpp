#include "board/terminal/terminal_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/pty.h"

namespace nuvarion::board {
namespace {

using testing::Pty;

termios Settings(int fd) {
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return t;
}

bool Same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool IsRaw(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO)) && !(t.c_iflag & (ICRNL | IXON)) &&
         !(t.c_oflag & OPOST) && (t.c_lflag & ISIG) &&
         t.c_cc[VSUSP] == _POSIX_VDISABLE && t.c_cc[VQUIT] == _POSIX_VDISABLE;
}

TEST(TerminalGuardTest, RawWhileHeldAndWhileNotSuspended) {
  Pty pty;
  const termios before = Settings(pty.slave());
  ASSERT_FALSE(IsRaw(before));
  {
    TerminalGuard guard(pty.slave());
    EXPECT_TRUE(guard.raw());
    EXPECT_TRUE(IsRaw(Settings(pty.slave())));
    guard.Suspend();
    EXPECT_TRUE(Same(Settings(pty.slave()), before));
    guard.Resume();
    EXPECT_TRUE(IsRaw(Settings(pty.slave())));
  }
  EXPECT_TRUE(Same(Settings(pty.slave()), before));
}

TEST(TerminalGuardTest, NotATerminalIsLeftAlone) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    TerminalGuard guard(p[0]);
    EXPECT_FALSE(guard.raw());
  }
  ::close(p[0]);
  ::close(p[1]);
}

TEST(TerminalGuardTest, EndingSignalRestoresAtOnceAndWakesTheSession) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Pty pty;
    const termios before = Settings(pty.slave());
    TerminalGuard guard(pty.slave());
    ASSERT_EQ(TerminalGuard::signal(), 0);
    ::raise(sig);  // the process lives on
    EXPECT_EQ(TerminalGuard::signal(), sig);
    EXPECT_TRUE(Same(Settings(pty.slave()), before));
    pollfd p{guard.wake_fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    // The session is ending: raw mode is not taken again.
    guard.Resume();
    EXPECT_FALSE(guard.raw());
  }
}

// Ways out that skip every destructor: the terminal must come back anyway.
TEST(TerminalGuardTest, RestoredWhenTheProcessEndsWithoutUnwinding) {
  struct Case {
    const char* name;
    void (*end)();
    bool signalled;
  } cases[] = {
      {"exit", [] { std::exit(3); }, false},
      {"abort", [] { std::abort(); }, true},
      {"kill -SEGV", [] { ::raise(SIGSEGV); }, true},
      {"second SIGTERM",
       [] {
         ::raise(SIGTERM);
         ::raise(SIGTERM);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = Settings(pty.slave());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGSEGV, SIG_DFL);
      ::signal(SIGABRT, SIG_DFL);
      new TerminalGuard(pty.slave());  // never destroyed
      if (!IsRaw(Settings(pty.slave()))) ::_exit(99);
      c.end();
      ::_exit(98);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WIFSIGNALED(status), c.signalled) << status;
    if (!c.signalled) {
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    EXPECT_TRUE(Same(Settings(pty.slave()), before));
  }
}

}  // namespace
}  // namespace nuvarion::board
