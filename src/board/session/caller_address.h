// Where the caller comes from, for the log and the user base: the peer of the
// socket on standard input (inetd, systemd's Accept=yes), or what the
// program that accepted the connection says in the environment: socat's
// SOCAT_PEERADDR, the first word of sshd's SSH_CONNECTION, REMOTE_HOST.
#pragma once

#include <functional>
#include <string>

namespace nuvarion::board {

// The caller's address as text ("192.0.2.7", "2001:db8::1"), or "" when none
// is known (a local terminal, a pipe). `getenv` is the environment to read
// (std::getenv unless a test gives its own). Only printable ASCII is kept
// of what the environment says, at most 64 characters.
std::string CallerAddress(
    int fd, const std::function<const char*(const char*)>& getenv = nullptr);

}  // namespace nuvarion::board
