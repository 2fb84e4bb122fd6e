#include "board/terminal/open_caller_io.h"

#include <unistd.h>

#include "board/terminal/line_io.h"
#include "board/terminal/terminal_io.h"

namespace nuvarion::board {

std::unique_ptr<CallerIo> OpenCallerIo(const CallerLine& line) {
  if (!line.raw && (line.telnet || ::isatty(line.in_fd))) {
    TerminalIo::Options o;
    o.cp437 = line.cp437;
    o.telnet = line.telnet;
    o.detect_code_page = !line.cp437 && !line.utf8;
    o.idle = std::chrono::seconds(line.idle_seconds > 0 ? line.idle_seconds : 0);
    return std::make_unique<TerminalIo>(line.in_fd, line.out_fd, o);
  }
  LineIo::Options o;
  o.raw = line.raw;
  o.cp437 = line.cp437;
  o.idle_seconds = line.idle_seconds;
  auto io = std::make_unique<LineIo>(line.in_fd, line.out_fd, o);
  io->EndOnSignals();
  return io;
}

}  // namespace nuvarion::board
