// The board's names for the one case table (platform/letter_case.h): input
// modes and name comparisons use code page 437's letters.
#pragma once

#include "platform/letter_case.h"

namespace nuvarion::board {

using platform::Cp437Lower;
using platform::Cp437Upper;

}  // namespace nuvarion::board
