// A ZMODEM download over a telnet line: the board relays sz through the
// telnet layer, a telnet client on the other side hands the bytes to rz.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "board/menus/menu.h"
#include "board/terminal/telnet.h"
#include "board/terminal/terminal_io.h"
#include "tests/support/peers.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

// The client's side of the line, as a telnet client in character mode does
// it: IAC IAC is 0xFF, commands are dropped, CR NUL is a CR; what rz sends
// goes out with 0xFF doubled and a lone CR as CR NUL.
void ClientRelay(int line, int to_rz, int from_rz, pid_t rz) {
  TelnetDecoder decoder;
  decoder.set_keep_line_ends(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[16384];
  bool rz_open = true;
  while (rz_open && std::chrono::steady_clock::now() < deadline) {
    pollfd p[2] = {{line, POLLIN, 0}, {from_rz, POLLIN, 0}};
    if (::poll(p, 2, 200) <= 0) {
      if (::waitpid(rz, nullptr, WNOHANG) == rz) break;
      continue;
    }
    if (p[0].revents) {
      ssize_t n = ::read(line, buf, sizeof buf);
      if (n <= 0) break;
      std::string data, reply;
      decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), data, reply);
      if (!data.empty() && ::write(to_rz, data.data(), data.size()) < 0) break;
    }
    if (p[1].revents) {
      ssize_t n = ::read(from_rz, buf, sizeof buf);
      if (n <= 0) {
        rz_open = false;
        break;
      }
      const std::string out = TelnetEscape(std::string_view(buf, static_cast<size_t>(n)));
      if (::write(line, out.data(), out.size()) < 0) break;
    }
  }
  // The caller stays on the line after the transfer, as callers do, until
  // the board has finished with it and closes its end.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{line, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && ::read(line, buf, sizeof buf) <= 0) break;
  }
}

TEST(TelnetTransfer, RzBehindATelnetClientReceivesEveryByteValue) {
  REQUIRE_PEER(nuvarion::testing::OnPath("sz") && nuvarion::testing::OnPath("rz"),
               "lrzsz (sz, rz) is not installed");
  TempDir dir;
  std::string bytes;
  for (int round = 0; round < 200; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\r\n\r\xFF\xFF\r\0\n"[round % 8];  // telnet's own bytes, in every order
  }
  dir.Write("files/RULES.TXT", bytes);
  dir.Write("recv/.keep", "");
  const std::string log_path = dir.path() + "board.log";

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t board = ::fork();
  ASSERT_GE(board, 0);
  if (board == 0) {
    ::close(pair[1]);
    ::signal(SIGPIPE, SIG_IGN);
    TerminalIo io(pair[0], pair[0], TerminalIo::Options{false, true, std::chrono::milliseconds(0)});
    BoardConfig config;
    std::vector<std::string> logs;
    MenuContext ctx{config, io, [&](const std::string& l) { logs.push_back(l); }, true, true};
    try {
      MenuDownload(ctx, "/F=" + dir.path() + "files/RULES.TXT /T /I");
    } catch (const CallerGone& gone) {
      logs.push_back("gone: " + gone.reason);
    }
    std::ofstream log(log_path);
    for (const std::string& l : logs) log << l << "\n";
    log.close();
    ::_exit(0);
  }
  ::close(pair[0]);
  int to_rz[2], from_rz[2];
  ASSERT_EQ(::pipe(to_rz), 0);
  ASSERT_EQ(::pipe(from_rz), 0);
  const pid_t rz = ::fork();
  ASSERT_GE(rz, 0);
  if (rz == 0) {
    if (::chdir((dir.path() + "recv").c_str()) != 0) ::_exit(126);
    ::dup2(to_rz[0], 0);
    ::dup2(from_rz[1], 1);
    int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 2);
    ::close_range(3, ~0U, 0);
    ::execlp("rz", "rz", "-q", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_rz[0]);
  ::close(from_rz[1]);
  ClientRelay(pair[1], to_rz[1], from_rz[0], rz);
  ::close(to_rz[1]);
  ::close(from_rz[0]);
  ::close(pair[1]);
  int rz_status = 0, board_status = 0;
  ::kill(rz, SIGKILL);  // gone already after a complete transfer
  ::waitpid(rz, &rz_status, 0);
  ::waitpid(board, &board_status, 0);
  EXPECT_TRUE(WIFEXITED(board_status) && WEXITSTATUS(board_status) == 0);
  EXPECT_EQ(dir.Read(log_path.substr(dir.path().size())),
            "Download: sent " + dir.path() + "files/RULES.TXT with ZMODEM\n");
  const std::string received = dir.Read("recv/RULES.TXT");
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

}  // namespace
}  // namespace nuvarion::board
