#include "board/session/caller_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace nuvarion::board {
namespace {

constexpr size_t kAddressMax = 64;

std::string PeerOf(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
    return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr)
      return "";
  } else if (peer.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    // An IPv4 caller on an IPv6 socket is written as IPv4, as socat does.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
      if (::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text,
                      sizeof text) == nullptr)
        return "";
    } else if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) ==
               nullptr) {
      return "";
    }
  }
  return text;  // a Unix socket (socat's socketpair) has no address
}

// What an environment variable says, made safe for one log line.
std::string Tidy(const char* value) {
  std::string text;
  for (const char* p = value; *p != '\0' && text.size() < kAddressMax; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t') break;
    if (c > ' ' && c < 0x7F) text += c;
  }
  return text;
}

}  // namespace

std::string CallerAddress(
    int fd, const std::function<const char*(const char*)>& getenv) {
  if (std::string peer = PeerOf(fd); !peer.empty()) return peer;
  auto env = [&](const char* name) -> std::string {
    const char* value = getenv ? getenv(name) : std::getenv(name);
    if (value == nullptr) return "";
    while (*value == ' ' || *value == '\t') ++value;
    return Tidy(value);
  };
  for (const char* name : {"SOCAT_PEERADDR", "SSH_CONNECTION", "REMOTE_HOST"}) {
    if (std::string found = env(name); !found.empty()) return found;
  }
  return "";
}

}  // namespace nuvarion::board
