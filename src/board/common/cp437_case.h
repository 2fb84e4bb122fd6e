// Capital and small letters of code page 437: the ASCII letters and the ten
// letters beyond ASCII that code page 437 holds in both forms (Ç ü é ä å æ
// ö ñ and the Greek σ φ). Letters with one form only (ß, â, á, …) stay as
// they are. The board's one case table: input modes and name comparisons
// use it.
#pragma once

namespace nuvarion::board {

char Cp437Upper(char c);
char Cp437Lower(char c);

}  // namespace nuvarion::board
