// The tear and origin lines every echo post of the board ends with, as BBS
// hosts write them (FTS-0004), so that a tosser at the far end can tell
// which board the message came from.
#pragma once

#include <string>

#include "board/config/board_config.h"
#include "host/records.h"

namespace nuvarion::board {

// The program the tear line names, in code page 437 (0xE1 is the sharp s).
inline constexpr char kTearProgram[] =
    "Nuvarion 2.20\xE1"
    "1";

// "--- Nuvarion 2.20ß1\r * Origin: TEXT (Z:N/F)\r": TEXT is the area's
// Origin, or its name when it has none, cut so the line keeps to 79
// characters.
std::string TearAndOrigin(const AreaConfig& area,
                          const host::NetAddress& address);

}  // namespace nuvarion::board
