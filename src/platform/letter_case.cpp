#include "platform/letter_case.h"

#include <cstdint>

namespace nuvarion::platform {
namespace {

struct CasePair {
  uint8_t lower, upper;
};

constexpr CasePair kPairs[] = {
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
};

}  // namespace

char Cp437Upper(char c) {
  if (AsciiUpper(c) != c) return AsciiUpper(c);
  for (const CasePair& p : kPairs) {
    if (static_cast<uint8_t>(c) == p.lower) return static_cast<char>(p.upper);
  }
  return c;
}

char Cp437Lower(char c) {
  if (AsciiLower(c) != c) return AsciiLower(c);
  for (const CasePair& p : kPairs) {
    if (static_cast<uint8_t>(c) == p.upper) return static_cast<char>(p.lower);
  }
  return c;
}

}  // namespace nuvarion::platform
