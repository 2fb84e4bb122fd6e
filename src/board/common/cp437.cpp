#include "board/common/cp437.h"

#include <algorithm>
#include <array>

#include "board/common/utf8.h"
#include "platform/dos_path.h"

namespace nuvarion::board {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return byte < 0x80 ? byte : kHigh[byte - 0x80];
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

uint8_t UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp < 0x80) return 0;
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

bool Utf8ToCp437(std::string_view s, std::string& out) {
  out.clear();
  // Printable ASCII is the same in code page 437: most names are nothing
  // else, and take one copy.
  if (std::all_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c - 0x20) <= 0x5E;
      })) {
    out.assign(s);
    return true;
  }
  for (size_t i = 0; i < s.size();) {
    const std::optional<char32_t> cp = NextUtf8(s, i);
    const uint8_t c = cp ? UnicodeToCp437(*cp) : 0;
    if (c == 0) return false;
    out += static_cast<char>(c);
  }
  return true;
}

namespace {

// Names the module composes in code page 437 find their UTF-8 names on disk
// (platform/dos_path.h): installed before main(), wherever the board's table
// is linked in.
std::string SpellInUtf8(std::string_view cp437) { return Cp437ToUtf8(cp437); }
[[maybe_unused]] const bool kUtf8SpellingInstalled =
    (platform::SetUtf8Spelling(&SpellInUtf8), true);

}  // namespace

}  // namespace nuvarion::board
