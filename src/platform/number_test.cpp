#include "platform/number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace nuvarion::platform {
namespace {

struct NumberCase {
  const char* text;
  long long low, high;
  std::optional<long long> value;
};

TEST(ParseNumber, TakesDigitsInTheRangeAndNothingElse) {
  const NumberCase cases[] = {
      {"0", 0, 9, 0},
      {"42", 1, 99, 42},
      {"1", 1, 1, 1},
      {"007", 1, 999, 7},  // leading zeros are digits too
      {"9223372036854775807", 0, LLONG_MAX, LLONG_MAX},
      // Near misses.
      {"", 0, 9, std::nullopt},
      {"-1", -5, 5, std::nullopt},  // no sign, even where the range allows it
      {"+1", 0, 9, std::nullopt},
      {" 1", 0, 9, std::nullopt},
      {"1 ", 0, 9, std::nullopt},
      {"1x", 0, 99, std::nullopt},
      {"1.0", 0, 99, std::nullopt},
      {"100", 1, 99, std::nullopt},
      {"0", 1, 99, std::nullopt},
      {"9223372036854775808", 0, LLONG_MAX, std::nullopt},
      {"99999999999999999999999", 0, LLONG_MAX, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ParseNumber(c.text, c.low, c.high), c.value)
        << '"' << c.text << "\" in [" << c.low << ", " << c.high << "]";
  }
}

}  // namespace
}  // namespace nuvarion::platform
