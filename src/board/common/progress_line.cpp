#include "board/common/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "platform/env.h"

namespace nuvarion::board {
namespace {

std::string Clock(uint64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu",
                  static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

// Often enough to look alive, rarely enough to cost nothing.
constexpr auto kRedraw = std::chrono::milliseconds(200);

}  // namespace

std::string ProgressText(uint64_t done, uint64_t total, double seconds,
                         std::string_view noun) {
  std::string out = std::to_string(done) + " of " + std::to_string(total) +
                    " " + std::string(noun);
  if (seconds <= 0 || done == 0) return out;
  const double rate = static_cast<double>(done) / seconds;
  out += ", " + std::to_string(static_cast<uint64_t>(rate)) + "/s";
  if (done >= total) return out + ", done";
  const double left = static_cast<double>(total - done) / rate;
  return out + ", " + Clock(static_cast<uint64_t>(left + 0.5)) + " left";
}

ProgressLine::ProgressLine(std::string noun, uint64_t total, int fd)
    : noun_(std::move(noun)),
      total_(total),
      fd_(fd),
      on_(::isatty(fd) == 1),
      start_(platform::CurrentEnv().Monotonic()),
      last_(start_) {}

ProgressLine::~ProgressLine() {
  // Erased: what the command prints next starts on a clean line.
  if (drawn_) Draw("");
}

void ProgressLine::Show(uint64_t done) {
  if (!on_) return;
  const auto now = platform::CurrentEnv().Monotonic();
  // Work that ends within a moment shows nothing at all.
  if (now - last_ < kRedraw) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  Draw(ProgressText(done, total_, seconds, noun_));
  drawn_ = true;
}

void ProgressLine::Draw(const std::string& text) {
  // Carriage return, the text, erase to the end of the line.
  const std::string line = "\r" + text + "\x1b[K";
  size_t at = 0;
  while (at < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + at, line.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

}  // namespace nuvarion::board
