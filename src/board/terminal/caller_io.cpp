#include "board/terminal/caller_io.h"

#include <poll.h>

#include <cerrno>

namespace nuvarion::board {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A line read a line at a time has nothing to tell a hang-up by while
// another program runs: its end may only be the end of a script.
void CallerIo::WatchProgram(int program_done) {
  pollfd p{program_done, POLLIN, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

char ApplyInputMode(char c, int mode, char previous) {
  switch (mode) {
    case kModeUpper:
      return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
    case kModeCapitalise: {
      bool word_start = previous == 0 || previous == ' ' || previous == '-';
      if (word_start && IsLower(c)) return static_cast<char>(c - 'a' + 'A');
      if (!word_start && IsUpper(c)) return static_cast<char>(c - 'A' + 'a');
      return c;
    }
    case kModeDigits:
      return IsDigit(c) ? c : 0;
    case kModePhone:
      return (IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '(' ||
              c == ')' || c == '/')
                 ? c
                 : 0;
    default:
      return c;
  }
}

}  // namespace nuvarion::board
