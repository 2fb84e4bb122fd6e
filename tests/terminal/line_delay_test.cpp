// What keeps a caller's prompts from waiting on the line: every TCP line
// the board is handed sends without Nagle's delay, and the echo that ends a
// field leaves in the same write as the prompt that follows it. The caller
// here is the test itself, reading the bytes as they come; no board code is
// on its end of the line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

// Both ends of a TCP connection on the loopback interface.
struct TcpPair {
  int client = -1, server = -1;
  TcpPair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
      client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(listener);
  }
  ~TcpPair() {
    ::close(client);
    ::close(server);
  }
};

// The board on `line`: as its standard input and output (inetd), or as an
// inherited descriptor that the drop file names (a door).
pid_t StartBoard(const std::vector<std::string>& args, int line, bool stdio,
                 const std::string& err) {
  const std::string bin = NuvarionBinary();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(stdio ? line : null, 0);
    ::dup2(stdio ? line : null, 1);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(e, 2);
    ::fcntl(line, F_SETFD, 0);
    std::vector<char*> argv{const_cast<char*>(bin.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Reads the board's writes from `fd` until one holds `text` (ten seconds
// of silence at most); each read is one write on a packet socket.
bool ReadUntil(int fd, const std::string& text,
               std::vector<std::string>& writes) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    std::string buf(1 << 18, '\0');
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) return false;
    buf.resize(static_cast<size_t>(n));
    writes.push_back(buf);
    if (buf.find(text) != std::string::npos) return true;
  }
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool NoDelay(int fd) {
  int on = 0;
  socklen_t size = sizeof on;
  return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

// The socket's options belong to the socket, not the descriptor: the
// test's copy of the board's end tells what the board set on it.
TEST(LineDelayTest, EveryTcpLineSendsWithoutNagleDelay) {
  struct Case {
    const char* what;
    bool door;
    const char* first_text;
  } cases[] = {
      {"telnet on standard I/O (inetd, systemd)", false, "Your name: "},
      {"a door's DOOR32.SYS socket", true, "Press any key to continue..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    TcpPair tcp;
    ASSERT_GE(tcp.server, 0);
    ASSERT_FALSE(NoDelay(tcp.server)) << "a new socket has Nagle on";
    std::vector<std::string> args;
    if (c.door) {
      board.files().Write("door32.sys",
                          "2\r\n" + std::to_string(tcp.server) +
                              "\r\n115200\r\nSome Host\r\n7\r\n"
                              "Ann Caller\r\nAnnie\r\n10\r\n30\r\n"
                              "1\r\n3\r\n");
      args = {"door", "-b", board.dir(), "-d", board.dir() + "door32.sys"};
    } else {
      args = {"run",    "--telnet", "--utf8",  "--logon",
              "--node", "1",        "--board", board.dir()};
    }
    const pid_t pid =
        StartBoard(args, tcp.server, !c.door, board.dir() + "board.err");
    std::vector<std::string> writes;
    const bool shown = ReadUntil(tcp.client, c.first_text, writes);
    const bool no_delay = NoDelay(tcp.server);
    Stop(pid);
    ASSERT_TRUE(shown) << board.files().Read("board.err");
    EXPECT_TRUE(no_delay);
  }
}

// A packet socket keeps the board's writes apart, so the test sees each
// one whole. For every answer the caller types, the write that holds the
// next question also holds the echo of the answer and its line end: the
// prompt does not trail the echo in a segment of its own.
TEST(LineDelayTest, EchoAndTheNextPromptLeaveInOneWrite) {
  TestBoard board;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  // A telnet line on standard input, as inetd hands it over: a door's
  // DOOR32.SYS handle must be a stream socket, which would join the writes.
  const pid_t pid =
      StartBoard({"run", "--telnet", "--utf8", "--fast", "--user", "Ann Caller",
                  "--node", "1", "--board", board.dir()},
                 sv[1], true, board.dir() + "board.err");
  ::close(sv[1]);
  std::vector<std::string> writes;
  ASSERT_TRUE(ReadUntil(sv[0], "Press any key to continue...", writes))
      << board.files().Read("board.err");
  ASSERT_EQ(::write(sv[0], "\r\n", 2), 2);
  ASSERT_TRUE(ReadUntil(sv[0], kDemoMainAnswers[0].prompt, writes));
  const size_t n = std::size(kDemoMainAnswers);
  for (size_t i = 0; i + 1 < n; ++i) {
    const std::string typed = std::string(kDemoMainAnswers[i].typed) + "\r\n";
    SCOPED_TRACE(typed);
    ASSERT_EQ(::write(sv[0], typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    writes.clear();
    ASSERT_TRUE(ReadUntil(sv[0], kDemoMainAnswers[i + 1].prompt, writes));
    // The input modes may change the letter case of what is shown.
    EXPECT_NE(Lower(writes.back()).find(Lower(typed)), std::string::npos)
        << "the prompt came in a write of its own after " << writes.size() - 1
        << " others";
  }
  ::close(sv[0]);
  Stop(pid);
}

}  // namespace
}  // namespace nuvarion::testing
