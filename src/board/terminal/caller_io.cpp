#include "board/terminal/caller_io.h"

#include "board/common/cp437_case.h"

namespace nuvarion::board {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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
