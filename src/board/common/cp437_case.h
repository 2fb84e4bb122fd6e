// The board's names for the one case table (platform/letter_case.h): input
// modes and name comparisons use code page 437's letters.
#pragma once

#include "platform/letter_case.h"

namespace nuvarion::board {

using platform::Cp437Lower;
using platform::Cp437Upper;
inline bool IsCp437Lower(char c) { return Cp437Upper(c) != c; }
inline bool IsCp437Upper(char c) { return Cp437Lower(c) != c; }

}  // namespace nuvarion::board
