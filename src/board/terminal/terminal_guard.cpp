#include "board/terminal/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace nuvarion::board {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the signal handlers need; written only while the signals that read
// it are not installed, or as single sig_atomic_t values.
struct Shared {
  int fd = -1;
  bool interrupt_key = true;
  termios saved{};
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t signal = 0;
  int wake[2] = {-1, -1};
  struct sigaction old_end[3];
  struct sigaction old_fatal[5];
  struct sigaction old_pipe;
  bool active = false;
};
Shared g;

void RestoreTerminal() {
  if (g.raw) {
    g.raw = 0;
    ::tcsetattr(g.fd, TCSANOW, &g.saved);
  }
}

void OnEndSignal(int sig) {
  const int saved_errno = errno;
  RestoreTerminal();
  g.signal = sig;
  if (g.wake[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g.wake[1], &b, 1);
  }
  errno = saved_errno;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  RestoreTerminal();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == sig) ::sigaction(sig, &g.old_fatal[i], nullptr);
  }
  // A fault comes back when the faulting instruction runs again, now under
  // the old action (a sanitizer's report stays intact); a signal that was
  // sent (abort(), kill) must be sent again.
  if (info->si_code <= 0) ::raise(sig);
}

void AtExit() { RestoreTerminal(); }

void MakeRaw(termios& t, bool interrupt_key) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                 IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  if (interrupt_key) {
    t.c_lflag |= ISIG;
  } else {
    t.c_lflag &= ~ISIG;
  }
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
}

}  // namespace

TerminalGuard::TerminalGuard(int tty_fd, bool interrupt_key) {
  if (g.active) throw std::logic_error("one TerminalGuard at a time");
  if (::pipe2(g.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("cannot make the signal pipe");
  g.active = true;
  g.signal = 0;
  g.fd = -1;
  g.raw = 0;
  g.interrupt_key = interrupt_key;
  if (tty_fd >= 0 && ::isatty(tty_fd) && ::tcgetattr(tty_fd, &g.saved) == 0)
    g.fd = tty_fd;

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(AtExit);
    at_exit_registered = true;
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_handler = OnEndSignal;
  sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked read must wake up
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    ::sigaction(kEndSignals[i], &sa, &g.old_end[i]);
  sa.sa_handler = nullptr;
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    ::sigaction(kFatalSignals[i], &sa, &g.old_fatal[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &g.old_pipe);
  Resume();
}

TerminalGuard::~TerminalGuard() {
  RestoreTerminal();
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    ::sigaction(kEndSignals[i], &g.old_end[i], nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    ::sigaction(kFatalSignals[i], &g.old_fatal[i], nullptr);
  ::sigaction(SIGPIPE, &g.old_pipe, nullptr);
  ::close(g.wake[0]);
  ::close(g.wake[1]);
  g.wake[0] = g.wake[1] = -1;
  g.fd = -1;
  g.active = false;
}

std::string EndSignalReason(int sig) {
  switch (sig) {
    case SIGHUP:
      return "caller hung up (SIGHUP)";
    case SIGINT:
      return "session interrupted (SIGINT)";
    case SIGTERM:
      return "session ended by SIGTERM";
    default:
      return "session ended by signal " + std::to_string(sig);
  }
}

bool TerminalGuard::raw() const { return g.raw != 0; }

void TerminalGuard::Suspend() { RestoreTerminal(); }

void TerminalGuard::Resume() {
  // After a session-ending signal the terminal stays as the caller had it.
  if (g.fd < 0 || g.raw || g.signal != 0) return;
  termios t = g.saved;
  MakeRaw(t, g.interrupt_key);
  g.raw = 1;
  if (::tcsetattr(g.fd, TCSANOW, &t) != 0) g.raw = 0;
}

int TerminalGuard::wake_fd() const { return g.wake[0]; }

int TerminalGuard::signal() { return g.signal; }

}  // namespace nuvarion::board
