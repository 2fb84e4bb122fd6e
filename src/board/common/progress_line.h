// A progress line for long work a sysop starts by hand (`user import` of a
// large file, `check` of a board with many areas): a count, a rate and the
// time left, on standard error, redrawn in place. Only on a terminal: a log
// or a pipe gets none of it, so scripts read what they always read.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvarion::board {

// "1200 of 5000 records, 600/s, 0:07 left" ("done" once all are done).
std::string ProgressText(uint64_t done, uint64_t total, double seconds,
                         std::string_view noun);

class ProgressLine {
 public:
  // Draws on `fd` only when it is a terminal.
  ProgressLine(std::string noun, uint64_t total, int fd = 2);
  ~ProgressLine();  // clears the line it drew
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` of the total so far; redrawn a few times a second at most.
  void Show(uint64_t done);

 private:
  void Draw(const std::string& text);
  std::string noun_;
  uint64_t total_;
  int fd_;
  bool on_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace nuvarion::board
