#include "board/session/system_log.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/common/text_for_sysop.h"
#include "platform/file.h"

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
  platform::FileError failed;
  platform::File file =
      platform::OpenForWriting(path_, O_APPEND | O_CREAT, failed);
  bool ok = file.is_open() && platform::WriteAll(file, line, failed) &&
            file.Close(failed);
  const int reason = failed.code;
  // The line is not lost: whoever runs the board sees it, and why.
  if (!ok) {
    std::fprintf(stderr, "nuvarion: cannot write %s: %s: %s", path_.c_str(),
                 std::strerror(reason), line.c_str());
  }
  return ok;
}

}  // namespace nuvarion::board
