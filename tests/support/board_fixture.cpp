#include "tests/support/board_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace nuvarion::testing {

std::string NuvarionBinary() { return NUVARION_BINARY; }

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::string& input, const std::string& cwd) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) ||
      ::pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A blocking write of a long input would wait for the child to read it
  // while the child waits for us to read its output.
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
  ProcessResult r;
  size_t written = 0;
  int in_fd = in[1];
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  int fds_read[2] = {out[0], err[0]};
  while (fds_read[0] >= 0 || fds_read[1] >= 0) {
    pollfd fds[3] = {{fds_read[0], POLLIN, 0},
                     {fds_read[1], POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    int n = ::poll(fds, 3, -1);
    if (n < 0 && errno == EINTR) continue;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds_read[i] >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t got = ::read(fds_read[i], buf, sizeof buf);
        if (got > 0) {
          (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(fds_read[i]);
          fds_read[i] = -1;
        }
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w =
          ::write(in_fd, input.data() + written, input.size() - written);
      if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (w > 0) written += static_cast<size_t>(w);
      if (w < 0 || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TestBoard::TestBoard() {
  ProcessResult r = RunProcess({NuvarionBinary(), "init", dir_.path()}, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

ProcessResult TestBoard::Nuvarion(const std::vector<std::string>& args,
                                  const std::string& input) const {
  std::vector<std::string> argv = {NuvarionBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, input);
}

ProcessResult TestBoard::Run(const std::string& user, const std::string& input,
                             const std::vector<std::string>& extra) const {
  std::vector<std::string> args = {"run", "--board", dir(),   "--user",
                                   user,  "--raw",   "--fast"};
  args.insert(args.end(), extra.begin(), extra.end());
  return Nuvarion(args, input);
}

void TestBoard::WriteIni(const std::string& name,
                         const std::string& text) const {
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  dir_.Write(name, dos);
}

}  // namespace nuvarion::testing
