#include "board/system_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/sysop_view.h"

namespace nuvarion::board {

bool SystemLog::Write(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node %d  ",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, node_);
  std::string one_line(text);
  for (char& c : one_line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string line = stamp + SysopText(one_line);
  line += '\n';
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    const ssize_t n = ::write(fd, line.data(), line.size());
    if (n >= 0 && n != static_cast<ssize_t>(line.size())) errno = ENOSPC;
    ok = n == static_cast<ssize_t>(line.size());
  }
  int reason = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  // The line is not lost: whoever runs the board sees it, and why.
  if (!ok) {
    std::fprintf(stderr, "nuvarion: cannot write %s: %s: %s", path_.c_str(),
                 std::strerror(reason), line.c_str());
  }
  return ok;
}

}  // namespace nuvarion::board
