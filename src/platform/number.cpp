#include "platform/number.h"

#include <limits>

namespace nuvarion::platform {

std::optional<long long> ParseNumber(std::string_view text, long long low,
                                     long long high) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Stop before the next digit could overflow: no range reaches there.
    if (value > (std::numeric_limits<long long>::max() - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace nuvarion::platform
