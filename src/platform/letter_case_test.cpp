#include "platform/letter_case.h"

#include <gtest/gtest.h>

#include <cctype>

namespace nuvarion::platform {
namespace {

// The module's case is toupper's in the C locale, byte for byte.
TEST(LetterCase, AsciiIsTheCLocalesCase) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(AsciiUpper(c), static_cast<char>(std::toupper(b))) << b;
    EXPECT_EQ(AsciiLower(c), static_cast<char>(std::tolower(b))) << b;
  }
}

// Code page 437 adds its ten letter pairs to the ASCII ones, and only them.
TEST(LetterCase, Cp437AddsItsPairsToAscii) {
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (b < 0x80) {
      EXPECT_EQ(Cp437Upper(c), AsciiUpper(c)) << b;
    }
    if (Cp437Upper(c) != c) {
      ++changed;
      EXPECT_EQ(Cp437Lower(Cp437Upper(c)), c) << b;
    }
  }
  EXPECT_EQ(changed, 26 + 10);
  EXPECT_EQ(static_cast<unsigned char>(Cp437Upper('\x81')), 0x9Au);  // ü Ü
  EXPECT_EQ(static_cast<unsigned char>(Cp437Upper('\xE1')), 0xE1u);  // ß
}

}  // namespace
}  // namespace nuvarion::platform
