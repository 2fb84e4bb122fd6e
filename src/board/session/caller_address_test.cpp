#include "board/session/caller_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace nuvarion::board {
namespace {

// A connected TCP socket on the loopback interface: what inetd or systemd
// hand the board as standard input.
struct LoopbackConnection {
  LoopbackConnection() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
      return;
    server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
  }
  ~LoopbackConnection() {
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }
  int client = -1, server = -1;
};

TEST(CallerAddressTest, TheSocketFirstThenWhatTheEnvironmentSays) {
  using Env = std::map<std::string, std::string>;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  LoopbackConnection tcp;
  ASSERT_GE(tcp.server, 0);
  const Env all = {{"SOCAT_PEERADDR", "192.0.2.1"},
                   {"SSH_CONNECTION", "2001:db8::5 52000 2001:db8::1 22"},
                   {"REMOTE_HOST", "caller.example"}};
  const struct {
    const char* what;
    int fd;
    Env env;
    std::string address;
  } cases[] = {
      {"a TCP socket wins over the environment", tcp.server, all, "127.0.0.1"},
      {"socat's socketpair", pair[0], all, "192.0.2.1"},
      {"sshd",
       pipe_fds[0],
       {{"SSH_CONNECTION", "2001:db8::5 52000 2001:db8::1 22"},
        {"REMOTE_HOST", "caller.example"}},
       "2001:db8::5"},
      {"REMOTE_HOST last",
       pipe_fds[0],
       {{"REMOTE_HOST", "caller.example"}},
       "caller.example"},
      {"an empty value passes on",
       pipe_fds[0],
       {{"SOCAT_PEERADDR", ""}, {"REMOTE_HOST", "h"}},
       "h"},
      {"control bytes dropped",
       pipe_fds[0],
       {{"REMOTE_HOST", "ho\x1b[2Jst"}},
       "ho[2Jst"},
      {"nothing known", pipe_fds[0], {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CallerAddress(c.fd,
                            [&](const char* name) -> const char* {
                              auto it = c.env.find(name);
                              return it == c.env.end() ? nullptr
                                                       : it->second.c_str();
                            }),
              c.address);
  }
  for (int fd : {pipe_fds[0], pipe_fds[1], pair[0], pair[1]}) ::close(fd);
}

}  // namespace
}  // namespace nuvarion::board
