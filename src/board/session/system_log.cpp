#include "board/session/system_log.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "board/common/text_for_sysop.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/time_format.h"

namespace nuvarion::board {

bool SystemLog::Write(std::string_view text) {
  const std::string stamp =
      platform::FormatLocalTime(platform::CurrentEnv().NowSeconds(),
                                "%Y-%m-%d %H:%M:%S node ") +
      std::to_string(node_) + "  ";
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
