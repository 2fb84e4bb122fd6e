#include "board/programs/caller_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace nuvarion::board {
namespace {

// How long a program has to end by itself after SIGHUP, once its caller
// is gone, before the board kills its process group.
constexpr std::chrono::milliseconds kHangUpGrace{1000};

struct ChildSetup {
  const std::vector<char*>* argv;
  char* const* envp;
  bool search_path;
  int in_fd, out_fd;  // become 0 and 1 (and 2 for out); -1: keep
  int report_fd;      // gets errno when exec fails; closes on success
  int terminal_fd;    // the terminal to give the program as its foreground,
                      // or -1
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const ChildSetup& s) {
  // A process group of its own, so that the board can end the program with
  // everything it started. On a terminal the group becomes the foreground,
  // or the program would be stopped as soon as it reads (SIGTTIN); taking
  // the terminal from a background group needs SIGTTOU held off.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
  ::setpgid(0, 0);
  if (s.terminal_fd >= 0) ::tcsetpgrp(s.terminal_fd, ::getpid());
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
    ::syscall(SYS_rt_sigaction, sig, &default_action, nullptr,
              sizeof default_action.mask);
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
  if (s.report_fd > 3)
    ::close_range(3, static_cast<unsigned>(s.report_fd) - 1, 0);
  ::close_range(static_cast<unsigned>(s.report_fd) + 1, ~0U, 0);
  if (s.search_path) {
    ::execvpe((*s.argv)[0], s.argv->data(), s.envp);
  } else {
    ::execve((*s.argv)[0], s.argv->data(), s.envp);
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

// The terminal back to the board's own process group, which is in the
// background until then.
void TakeTerminalBack(int terminal_fd) {
  if (terminal_fd < 0) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(terminal_fd, ::getpgrp());
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The caller is gone: SIGHUP to the program's whole group, as a dropped
// carrier would send it, then SIGKILL to whatever of the group is left
// after the grace. The leader is reaped only afterwards, so the group's
// number cannot pass to another process in between.
void EndProgramGroup(pid_t pid, int pidfd) {
  ::killpg(pid, SIGHUP);
  ::killpg(pid, SIGCONT);  // a stopped program must run to take SIGHUP
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kHangUpGrace;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r > 0) break;
      if (r < 0 && errno != EINTR) break;
    } else {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                   WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        break;
      }
      ::usleep(20000);
    }
  }
  ::killpg(pid, SIGKILL);
}

// The board's environment with `extra` put over it, made before fork: the
// child may not allocate.
std::vector<std::string> MergedEnvironment(
    const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  auto name_of = [](const std::string& entry) {
    return entry.substr(0, entry.find('='));
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= name_of(x) == name_of(entry);
    if (!replaced) merged.push_back(entry);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

}  // namespace

ProgramResult RunForCaller(CallerIo& io, const std::vector<std::string>& words,
                           bool search_path, ProgramStreams streams,
                           const std::vector<std::string>& environment,
                           const RelayOptions* relay_options) {
  ProgramResult result;
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy = MergedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);

  const bool to_caller = streams == ProgramStreams::kCaller;
  const bool relay =
      to_caller && (io.RelaysPrograms() ||
                    (relay_options != nullptr && io.CanRelayPrograms()));
  static const RelayOptions kPlainRelay;
  const RelayOptions& options =
      relay_options != nullptr ? *relay_options : kPlainRelay;
  int report[2] = {-1, -1}, to_program[2] = {-1, -1},
      from_program[2] = {-1, -1};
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

  // A relayed program never has the terminal: the board keeps it as it is.
  if (to_caller && !relay) io.Suspend();
  if (relay) io.Flush();
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  // A program on the caller's own terminal reads it as the board's standard
  // input; the terminal passes to it when the board has it in the
  // foreground.
  const int terminal_fd = to_caller && !relay && ::isatty(STDIN_FILENO) &&
                                  ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()
                              ? STDIN_FILENO
                              : -1;
  ChildSetup setup{&argv,
                   envp.data(),
                   search_path,
                   relay ? to_program[0] : null_fd,
                   relay ? from_program[1] : null_fd,
                   report[1],
                   terminal_fd};
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(setup);
  const int fork_error = errno;
  CloseIf(report[1]);
  CloseIf(to_program[0]);
  CloseIf(from_program[1]);
  CloseIf(null_fd);
  auto restore = [&] {
    CloseIf(to_program[1]);
    CloseIf(from_program[0]);
    CloseIf(report[0]);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    if (to_caller && !relay) io.Resume();
  };
  if (pid < 0) {
    result.start_error = fork_error;
    restore();
    return result;
  }
  // Also here, not only in the child: the group must exist before the
  // board may have to signal it.
  ::setpgid(pid, pid);
  // glibc's pidfd_open() lacks C linkage in its header; the call itself.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ssize_t got;
  do {
    got = ::read(report[0], &result.exec_error, sizeof result.exec_error);
  } while (got < 0 && errno == EINTR);
  if (got != sizeof result.exec_error) result.exec_error = 0;
  auto reap = [&] {
    while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) ::close(pidfd);
    TakeTerminalBack(terminal_fd);
  };
  try {
    if (relay && io.RelayProgram(to_program[1], from_program[0], options) ==
                     RelayEnd::kUnanswered) {
      CloseIf(to_program[1]);
      CloseIf(from_program[0]);
      EndProgramGroup(pid, pidfd);
      reap();
      restore();
      result.unanswered = true;
      return result;
    }
    CloseIf(to_program[1]);
    CloseIf(from_program[0]);
    // Without a pidfd (a kernel before 5.3) the board waits for the
    // program as it is; a hang-up shows at the next wait for the caller.
    if (pidfd >= 0) io.WatchProgram(pidfd);
  } catch (...) {
    // The caller is gone (or the session ended by a signal): the program
    // goes too, before the board ends the session.
    CloseIf(to_program[1]);
    CloseIf(from_program[0]);
    EndProgramGroup(pid, pidfd);
    reap();
    restore();
    throw;
  }
  reap();
  restore();
  return result;
}

}  // namespace nuvarion::board
