#include "board/terminal/caller_io.h"

namespace nuvarion::board {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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
