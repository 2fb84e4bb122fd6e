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
#include <utility>

#include "platform/env.h"
#include "platform/file.h"

namespace nuvarion::board {
namespace {

using platform::File;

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
  platform::Env& env = platform::CurrentEnv();
  const auto deadline = env.Monotonic() + kHangUpGrace;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - env.Monotonic());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      const int r = env.Poll(&p, 1, static_cast<int>(left.count()));
      if (r > 0) break;
      if (r < 0 && errno != EINTR) break;
    } else {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                   WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        break;
      }
      env.SleepFor(std::chrono::milliseconds(20));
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

// The argument vector and the environment as exec takes them, made before
// fork: the child may not allocate. Not copied, as the pointers point into
// the strings.
struct ExecVectors {
  ExecVectors(const std::vector<std::string>& argv_words,
              const std::vector<std::string>& extra)
      : words(argv_words), environment(MergedEnvironment(extra)) {
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;

  std::vector<std::string> words, environment;
  std::vector<char*> argv, envp;
};

// Both ends of a pipe, each closed with its File.
struct Pipe {
  File read, write;
  // False with errno set when the pipe cannot be made.
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = File(fds[0], "pipe");
    write = File(fds[1], "pipe");
    return true;
  }
};

// The board's ends of the relay, for as long as the relay runs: the
// program sees the end of its input (and of its output's reader) as soon as
// the relay is over, however it ends.
struct RelayEnds {
  File to_program, from_program;
};

// Every descriptor a program is started with; whatever is still open closes
// with it.
struct ProgramFds {
  Pipe report;                    // the child's exec error, if any
  Pipe to_program, from_program;  // relayed programs only
  File null;                      // kNull only

  // 0, or the errno of what could not be opened.
  int Open(bool relay, bool to_null) {
    if (!report.Open()) return errno;
    if (relay && (!to_program.Open() || !from_program.Open())) return errno;
    if (to_null) {
      null = File(platform::CurrentEnv().Open("/dev/null", O_RDWR, 0),
                  "/dev/null");
      if (!null.is_open()) return errno;
    }
    return 0;
  }
  // The ends the child took over are none of the board's after fork.
  void CloseChildEnds() {
    report.write = File();
    to_program.read = File();
    from_program.write = File();
    null = File();
  }
  RelayEnds TakeRelayEnds() {
    return {std::move(to_program.write), std::move(from_program.read)};
  }
};

// The caller's terminal goes to a program that has it (Suspend, Resume); a
// relayed program never has it, as the board keeps the line as it is.
class Handover {
 public:
  Handover(CallerIo& io, bool to_terminal, bool relay)
      : io_(io), to_terminal_(to_terminal) {
    if (to_terminal_) io_.Suspend();
    if (relay) io_.Flush();
  }
  ~Handover() {
    if (to_terminal_) io_.Resume();
  }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

 private:
  CallerIo& io_;
  bool to_terminal_;
};

// SIGINT and SIGQUIT belong to the program while it runs, as with system().
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// A started program: the leader of its process group, and the pidfd that
// tells when it ends. Reaped exactly once, by Reap() or on destruction, and
// then the terminal is the board's again.
class RunningProgram {
 public:
  RunningProgram(pid_t pid, int terminal_fd)
      : pid_(pid), terminal_fd_(terminal_fd) {
    // Also here, not only in the child: the group must exist before the
    // board may have to signal it.
    ::setpgid(pid, pid);
    // glibc's pidfd_open() lacks C linkage in its header; the call itself.
    pidfd_ = File(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)), "pidfd");
  }
  ~RunningProgram() { Reap(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // -1 on a kernel without pidfds (before 5.3).
  int pidfd() const { return pidfd_.fd(); }
  void EndGroup() { EndProgramGroup(pid_, pidfd_.fd()); }
  // The wait status.
  int Reap() {
    if (reaped_) return status_;
    reaped_ = true;
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pidfd_ = File();
    TakeTerminalBack(terminal_fd_);
    return status_;
  }

 private:
  pid_t pid_;
  int terminal_fd_;
  File pidfd_;
  bool reaped_ = false;
  int status_ = 0;
};

// The errno the child reports when exec fails; 0 once exec closed the pipe.
int ReadExecError(const File& report) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report.fd(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == sizeof error ? error : 0;
}

// A program on the caller's own terminal reads it as the board's standard
// input; the terminal passes to it when the board has it in the foreground.
int TerminalForProgram(bool to_terminal) {
  return to_terminal && ::isatty(STDIN_FILENO) &&
                 ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()
             ? STDIN_FILENO
             : -1;
}

// True when the caller's side did not answer in time.
bool Relay(CallerIo& io, RelayEnds ends, const RelayOptions& options) {
  return io.RelayProgram(ends.to_program.fd(), ends.from_program.fd(),
                         options) == RelayEnd::kUnanswered;
}

// Stays with the program until it ends: relayed, or watched. True when the
// caller's side did not answer in time; the program's group is ended then.
bool Attend(CallerIo& io, RunningProgram& program, ProgramFds& fds, bool relay,
            const RelayOptions& options) {
  try {
    if (relay && Relay(io, fds.TakeRelayEnds(), options)) {
      program.EndGroup();
      return true;
    }
    // Without a pidfd the board waits for the program as it is; a hang-up
    // shows at the next wait for the caller.
    if (program.pidfd() >= 0) io.WatchProgram(program.pidfd());
    return false;
  } catch (...) {
    // The caller is gone (or the session ended by a signal): the program
    // goes too, before the board ends the session.
    program.EndGroup();
    throw;
  }
}

}  // namespace

ProgramResult RunForCaller(CallerIo& io, const std::vector<std::string>& words,
                           bool search_path, ProgramStreams streams,
                           const std::vector<std::string>& environment,
                           const RelayOptions* relay_options) {
  ProgramResult result;
  ExecVectors exec(words, environment);
  const bool to_caller = streams == ProgramStreams::kCaller;
  const bool relay =
      to_caller && (io.RelaysPrograms() ||
                    (relay_options != nullptr && io.CanRelayPrograms()));
  static const RelayOptions kPlainRelay;
  const RelayOptions& options =
      relay_options != nullptr ? *relay_options : kPlainRelay;
  ProgramFds fds;
  result.start_error = fds.Open(relay, !to_caller);
  if (result.start_error != 0) return result;

  const Handover handover(io, to_caller && !relay, relay);
  const IgnoreInterrupts ignore;
  const int terminal_fd = TerminalForProgram(to_caller && !relay);
  const int in = relay ? fds.to_program.read.fd() : fds.null.fd();
  const int out = relay ? fds.from_program.write.fd() : fds.null.fd();
  const ChildSetup setup{&exec.argv, exec.envp.data(),      search_path, in,
                         out,        fds.report.write.fd(), terminal_fd};
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(setup);
  if (pid < 0) {
    result.start_error = errno;
    return result;
  }
  fds.CloseChildEnds();
  RunningProgram program(pid, terminal_fd);
  result.exec_error = ReadExecError(fds.report.read);
  result.unanswered = Attend(io, program, fds, relay, options);
  result.status = program.Reap();
  return result;
}

}  // namespace nuvarion::board
