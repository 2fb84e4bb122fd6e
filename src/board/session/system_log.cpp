#include "board/session/system_log.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "board/common/text_for_sysop.h"
#include "board/common/utf8.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/time_format.h"

namespace nuvarion::board {
namespace {

bool IsValidUtf8(std::string_view text) {
  Utf8Decoder decoder;
  for (const char c : text) {
    if (decoder.Feed(static_cast<uint8_t>(c)) == Utf8Decoder::Result::kInvalid)
      return false;
  }
  return !decoder.pending();
}

}  // namespace

SystemLog::SystemLog(std::string path, int node, std::string board_dir)
    : path_(std::move(path)), node_(node), board_dir_(std::move(board_dir)) {
  while (board_dir_.size() > 1 && board_dir_.back() == '/')
    board_dir_.pop_back();
}

std::string SystemLog::LogText(std::string_view text) const {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t at =
        board_dir_.empty() ? std::string_view::npos : text.find(board_dir_, i);
    out += SysopText(text.substr(
        i, at == std::string_view::npos ? std::string_view::npos : at - i));
    if (at == std::string_view::npos) break;
    const size_t from = at + board_dir_.size();
    size_t end = text.find_first_of(" \t", from);
    if (end == std::string_view::npos) end = text.size();
    // The board directory is a name on disk. What follows it up to a blank
    // is too, unless the module composed it from a record's code page 437
    // field (then it is no valid UTF-8) and it is converted like the rest.
    const std::string_view tail = text.substr(from, end - from);
    out += EscapeControls(board_dir_);
    out += IsValidUtf8(tail) ? EscapeControls(tail) : SysopText(tail);
    i = end;
  }
  return out;
}

bool SystemLog::Write(std::string_view text) {
  const std::string stamp =
      platform::FormatLocalTime(platform::CurrentEnv().NowSeconds(),
                                "%Y-%m-%d %H:%M:%S node ") +
      std::to_string(node_) + "  ";
  std::string one_line(text);
  for (char& c : one_line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string line = stamp + LogText(one_line);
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
