// The board's system log: one line per entry, a timestamp and the node, then
// the text. Texts arrive in code page 437 (the module's, and the board's lines
// that name callers); the log is UTF-8 with control bytes escaped, so a name
// or a record never drives the terminal of a sysop who reads it.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

class SystemLog {
 public:
  SystemLog(std::string path, int node) : path_(std::move(path)), node_(node) {}

  // Appends one line. Each line goes out in a single write on a file opened
  // for appending, so lines from several nodes never interleave. Line ends
  // inside the text are replaced by blanks to keep one entry per line.
  // False when the log cannot be written (the line then goes to stderr).
  bool Write(std::string_view text);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int node_;
};

}  // namespace nuvarion::board
