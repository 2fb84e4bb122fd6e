// The board's system log: one line per entry, a timestamp and the node, then
// the text. The log is UTF-8 with control bytes escaped, so a name or a
// record never drives the terminal of a sysop who reads it, and every byte is
// turned into UTF-8 exactly once: texts arrive in code page 437 (the module's,
// record fields, the board's lines that name callers), except the paths on
// the board, which are names on disk and UTF-8 already. A path is known by
// the board directory it starts with and runs to the next blank.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

class SystemLog {
 public:
  // `board_dir`: the board directory as on disk ("" when no path is to be
  // kept as written).
  SystemLog(std::string path, int node, std::string board_dir = "");

  // Appends one line. Each line goes out in a single write on a file opened
  // for appending, so lines from several nodes never interleave. Line ends
  // inside the text are replaced by blanks to keep one entry per line.
  // False when the log cannot be written (the line then goes to stderr).
  bool Write(std::string_view text);

  const std::string& path() const { return path_; }

  // A line's text as the log holds it (UTF-8, controls escaped).
  std::string LogText(std::string_view text) const;

 private:
  std::string path_;
  int node_;
  std::string board_dir_;  // with no slash at its end
};

}  // namespace nuvarion::board
