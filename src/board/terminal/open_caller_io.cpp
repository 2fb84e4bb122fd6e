#include "board/terminal/open_caller_io.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "board/terminal/line_io.h"
#include "board/terminal/terminal_io.h"

namespace nuvarion::board {

namespace {

// A prompt is a few bytes the caller must see before typing: with Nagle's
// algorithm it waits for the ACK of the echo before it, which the client
// delays by up to 40 ms. Only TCP sockets have the option; on a pipe, a
// terminal or a Unix socket (socat's side of a relay) the call fails, and
// there is nothing to delay.
void SendWithoutDelay(int fd) {
  const int on = 1;
  [[maybe_unused]] const int rc =
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

bool IsLocalConsole(int fd) {
  if (!::isatty(fd)) return false;
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"}) {
    if (std::getenv(name) != nullptr) return false;
  }
  return true;
}

std::unique_ptr<CallerIo> OpenCallerIo(const CallerLine& line) {
  SendWithoutDelay(line.out_fd);
  if (line.in_fd != line.out_fd) SendWithoutDelay(line.in_fd);
  int idle = line.idle_seconds > 0 ? line.idle_seconds : 0;
  if (line.time_limit_seconds > 0 &&
      (idle == 0 || idle > line.time_limit_seconds))
    idle = line.time_limit_seconds;
  if (!line.raw && (line.person || line.telnet || ::isatty(line.in_fd))) {
    TerminalIo::Options o;
    o.cp437 = line.cp437;
    o.telnet = line.telnet;
    o.detect_code_page = !line.cp437 && !line.utf8;
    o.idle = std::chrono::seconds(idle);
    // A door's caller reaches the terminal through the host board, with or
    // without ssh: the absence of SSH variables says nothing there.
    o.interrupt_key = !line.telnet && !line.door && IsLocalConsole(line.in_fd);
    o.plain = line.plain;
    o.time_limit = std::chrono::seconds(line.time_limit_seconds);
    return std::make_unique<TerminalIo>(line.in_fd, line.out_fd, o);
  }
  LineIo::Options o;
  o.raw = line.raw;
  o.cp437 = line.cp437;
  o.idle_seconds = idle;
  auto io = std::make_unique<LineIo>(line.in_fd, line.out_fd, o);
  io->EndOnSignals();
  return io;
}

}  // namespace nuvarion::board
