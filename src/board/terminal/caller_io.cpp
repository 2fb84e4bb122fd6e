#include "board/terminal/caller_io.h"

#include <poll.h>

#include <cerrno>

#include "board/common/cp437_case.h"
#include "platform/env.h"

namespace nuvarion::board {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A line read a line at a time has nothing to tell a hang-up by while
// another program runs: its end may only be the end of a script.
void CallerIo::WatchProgram(int program_done) {
  pollfd p{program_done, POLLIN, 0};
  while (platform::CurrentEnv().Poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

char ApplyInputMode(char c, int mode, char previous) {
  switch (mode) {
    case kModeUpper:
      return Cp437Upper(c);
    case kModeCapitalise: {
      bool word_start = previous == 0 || previous == ' ' || previous == '-';
      return word_start ? Cp437Upper(c) : Cp437Lower(c);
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
