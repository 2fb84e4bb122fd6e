#include "board/session/caller_program.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace nuvarion::board {
namespace {

struct ChildSetup {
  const std::vector<char*>* argv;
  bool search_path;
  int in_fd, out_fd;  // become 0 and 1 (and 2 for out); -1: keep
  int report_fd;      // gets errno when exec fails; closes on success
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const ChildSetup& s) {
  // The program starts as from a login shell: every signal at its default
  // and none blocked, whatever the board catches, ignores or blocks (a
  // module that ignored SIGPIPE or SIGHUP would outlive a gone caller).
  // The kernel's own call, because the C library refuses the two signals it
  // keeps for threads (32 and 33), and an ignored disposition of those is
  // inherited too when whoever started the board ignored them. An all-zero
  // kernel sigaction is SIG_DFL, no flags, nothing masked.
  struct {
    void* handler;
    unsigned long flags;
    void* restorer;
    uint64_t mask;
  } default_action{};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    ::syscall(SYS_rt_sigaction, sig, &default_action, nullptr, sizeof default_action.mask);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (s.in_fd >= 0) ::dup2(s.in_fd, 0);
  if (s.out_fd >= 0) {
    ::dup2(s.out_fd, 1);
    ::dup2(s.out_fd, 2);
  }
  // The board's own files (log, user base, locks, pipes) are none of the
  // program's business.
  if (s.report_fd > 3) ::close_range(3, static_cast<unsigned>(s.report_fd) - 1, 0);
  ::close_range(static_cast<unsigned>(s.report_fd) + 1, ~0U, 0);
  if (s.search_path) {
    ::execvp((*s.argv)[0], s.argv->data());
  } else {
    ::execv((*s.argv)[0], s.argv->data());
  }
  const int error = errno;
  ssize_t ignored = ::write(s.report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

void CloseIf(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramResult RunForCaller(CallerIo& io, const std::vector<std::string>& words,
                           bool search_path, ProgramStreams streams) {
  ProgramResult result;
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);

  const bool to_caller = streams == ProgramStreams::kCaller;
  const bool relay = to_caller && io.RelaysPrograms();
  int report[2] = {-1, -1}, to_program[2] = {-1, -1}, from_program[2] = {-1, -1};
  int null_fd = -1;
  auto fail = [&](int error) {
    for (int* fd : {&report[0], &report[1], &to_program[0], &to_program[1],
                    &from_program[0], &from_program[1], &null_fd}) {
      CloseIf(*fd);
    }
    result.start_error = error;
    return result;
  };
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(errno);
  if (relay && (::pipe2(to_program, O_CLOEXEC) != 0 ||
                ::pipe2(from_program, O_CLOEXEC) != 0)) {
    return fail(errno);
  }
  if (!to_caller && (null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) {
    return fail(errno);
  }

  if (to_caller) io.Suspend();
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  ChildSetup setup{&argv, search_path,
                   relay ? to_program[0] : null_fd,
                   relay ? from_program[1] : null_fd, report[1]};
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(setup);
  const int fork_error = errno;
  CloseIf(report[1]);
  CloseIf(to_program[0]);
  CloseIf(from_program[1]);
  CloseIf(null_fd);
  if (pid > 0) {
    ssize_t got;
    do {
      got = ::read(report[0], &result.exec_error, sizeof result.exec_error);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof result.exec_error) result.exec_error = 0;
    if (relay) {
      try {
        io.RelayProgram(to_program[1], from_program[0]);
      } catch (...) {
        // The caller is gone: the program loses its line and ends; wait for
        // it before the board goes on ending the session.
        CloseIf(to_program[1]);
        CloseIf(from_program[0]);
        while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
        }
        CloseIf(report[0]);
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        io.Resume();
        throw;
      }
    }
    CloseIf(to_program[1]);
    CloseIf(from_program[0]);
    while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
  } else {
    result.start_error = fork_error;
    CloseIf(to_program[1]);
    CloseIf(from_program[0]);
  }
  CloseIf(report[0]);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (to_caller) io.Resume();
  return result;
}

}  // namespace nuvarion::board
