#include "tests/support/live_caller.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process_watch.h"

namespace nuvarion::testing {

LiveCaller::LiveCaller(const TestBoard& board,
                       const std::vector<std::string>& extra,
                       const std::vector<std::string>& environment) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  std::vector<std::string> argv = {NuvarionBinary(), "run",   "--board",
                                   board.dir(),      "--raw", "--fast"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (const std::string& e : environment)
      ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  in_ = in[1];
}

LiveCaller::~LiveCaller() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    HangUpAndWait();
  }
}

void LiveCaller::Type(const std::string& text) {
  ASSERT_EQ(::write(in_, text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
}

bool LiveCaller::WaitAtPrompt() {
  return WaitUntil([&] {
    int queued = -1;
    return ::ioctl(in_, FIONREAD, &queued) == 0 && queued == 0 &&
           WaitsForInputOn(pid_, 0);
  });
}

int LiveCaller::HangUpAndWait() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
  int status = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nuvarion::testing
