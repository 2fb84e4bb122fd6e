// Menu function 60: runs a companion module as a program of its own and
// waits for it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/menu.h"
#include "platform/dos_path.h"

namespace nuvarion::board {
namespace {

std::vector<std::string> SplitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A name with a separator is a path; a bare name is a module in the PEX
// directory, with or without .PEX. "" when there is no such file.
std::string FindModule(const BoardConfig& config, const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) {
    return platform::FileExists(name) ? platform::ResolveExisting(name) : "";
  }
  if (name == "." || name == "..") return "";
  for (const char* ext : {"", ".PEX"}) {
    const std::string candidate = config.pex_dir + "/" + name + ext;
    if (platform::FileExists(candidate))
      return platform::ResolveExisting(candidate);
  }
  return "";
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, bool interactive,
                            const struct sigaction& old_int,
                            const struct sigaction& old_quit, int report_fd) {
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (!interactive) {
    // Raw mode carries only the module's own bytes: a companion module
    // neither reads the caller's answers nor writes into them.
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      if (null_fd > 2) ::close(null_fd);
    }
  }
  // The board's own files (log, user base, locks) are none of its business.
  if (report_fd > 3) ::close_range(3, static_cast<unsigned>(report_fd) - 1, 0);
  ::close_range(static_cast<unsigned>(report_fd) + 1, ~0U, 0);
  ::execv(argv[0], argv.data());
  const int error = errno;
  ssize_t ignored = ::write(report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

void MenuRunModule(MenuContext& ctx, std::string_view parameter) {
  std::vector<std::string> words = SplitOnBlanks(parameter);
  if (words.empty()) {
    ctx.log("Run module: no module named");
    return;
  }
  const std::string path = FindModule(ctx.config, words[0]);
  if (path.empty()) {
    ctx.log("Module " + words[0] + " not found (PEX directory " +
            ctx.config.pex_dir + ")");
    return;
  }
  if (!IsExecutableFile(path)) {
    ctx.log("Module " + path + " is not executable");
    return;
  }
  words[0] = path;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Tells the parent why exec failed; closes by itself when exec succeeds.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ctx.log("Module " + path + " cannot be started: " + std::strerror(errno));
    return;
  }
  const bool interactive = ctx.io.IsInteractive();
  if (interactive) ctx.io.Suspend();
  // As system() does: the caller's Ctrl-C belongs to the module now.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(argv, interactive, old_int, old_quit, report[1]);
  const int fork_error = errno;
  ::close(report[1]);
  int exec_error = 0;
  int status = 0;
  if (pid > 0) {
    ssize_t got;
    do {
      got = ::read(report[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof exec_error) exec_error = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (interactive) ctx.io.Resume();

  if (pid < 0) {
    ctx.log("Module " + path + " cannot be started: " +
            std::strerror(fork_error));
  } else if (exec_error != 0) {
    ctx.log("Module " + path + " cannot be run: " + std::strerror(exec_error));
  } else if (WIFSIGNALED(status)) {
    ctx.log("Module " + path + " ended by signal " +
            std::to_string(WTERMSIG(status)));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ctx.log("Module " + path + " ended with code " +
            std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace nuvarion::board
