// The one case table. ASCII letters as toupper and tolower have them in the
// C locale (the module's case: a force value's first letter, template codes),
// and code page 437 for the board: the ASCII letters plus the ten letters
// beyond ASCII that code page 437 holds in both forms (Ç ü é ä å æ ö ñ and
// the Greek σ φ). Letters with one form only (ß, â, á, …) stay as they are.
#pragma once

namespace nuvarion::platform {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Cp437Upper(char c);
char Cp437Lower(char c);

}  // namespace nuvarion::platform
