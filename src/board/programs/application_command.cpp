#include "board/programs/application_command.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/common/cp437.h"
#include "platform/env.h"
#include "platform/file_names.h"

namespace nuvarion::board {
namespace {

constexpr const char* kKept[] = {"PATH", "HOME", "LANG", "TZ"};

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (const char* name : kKept) {
    if (const char* value = ::getenv(name))
      env.push_back(std::string(name) + "=" + value);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The log takes code page 437; a path or output that is no UTF-8 goes as
// it is (the log escapes what it must).
std::string ForLog(const std::string& utf8) {
  std::string cp437;
  return Utf8ToCp437(utf8, cp437) ? cp437 : utf8;
}

std::string StatusText(int status) {
  if (WIFEXITED(status))
    return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return std::string("ended by signal ") + std::to_string(WTERMSIG(status));
  return "ended";
}

// The watcher: runs the program and logs how it went. Never returns.
[[noreturn]] void Watch(const ApplicationCommandRun& run,
                        std::vector<char*>& argv, std::vector<char*>& envp) {
  const auto& log = run.log;
  const std::string what =
      "board: ApplicationCommand " + ForLog(run.program) + " " + run.about;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    log(what + " cannot be started: " + std::strerror(errno));
    ::_exit(0);
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    log(what + " cannot be started: " + std::strerror(errno));
    ::_exit(0);
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    // The program starts with nothing of the board's signal handling.
    signal(SIGHUP, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close_range(3, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    const std::string why =
        std::string("cannot be run: ") + std::strerror(errno) + "\n";
    ssize_t ignored = ::write(2, why.data(), why.size());
    (void)ignored;
    ::_exit(127);
  }
  ::close(out[1]);
  platform::Env& env = platform::CurrentEnv();
  const auto deadline = env.Monotonic() + run.limit;
  std::string first_line;
  bool line_done = false, timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - env.Monotonic());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = env.Poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program (and all it started) closed its output
    for (ssize_t i = 0; i < n && !line_done; ++i) {
      if (buf[i] == '\n' || first_line.size() >= 200)
        line_done = true;
      else
        first_line += buf[i];
    }
  }
  if (timed_out) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(out[0]);
  if (!run.remove_after.empty()) {
    platform::FileError ignored;
    platform::RemoveFile(run.remove_after, ignored);
  }
  std::string text = what + ": ";
  text += timed_out ? "stopped at the " + std::to_string(run.limit.count()) +
                          " s limit"
                    : StatusText(status);
  if (!first_line.empty()) text += "; first line: " + ForLog(first_line);
  log(text);
  ::_exit(0);
}

}  // namespace

bool StartApplicationCommand(const ApplicationCommandRun& run,
                             std::string& error) {
  // Everything the processes need is made before fork.
  std::vector<std::string> env_text = Environment(run.environment);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = run.program;
  std::vector<char*> argv = {program.data(), nullptr};

  const pid_t middle = ::fork();
  if (middle < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    return false;
  }
  if (middle == 0) {
    // Off the caller's line and out of the session's process group, so
    // that a hang-up's signals and descriptors never reach it.
    ::setsid();
    const int null_fd = platform::CurrentEnv().Open("/dev/null", O_RDWR, 0);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    ::close_range(3, ~0U, 0);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    const pid_t watcher = ::fork();
    if (watcher == 0) Watch(run, argv, envp);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace nuvarion::board
