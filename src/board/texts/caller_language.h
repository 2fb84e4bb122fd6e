// Puts the board's texts of a caller's language in use (caller_texts.h):
// the catalogue file of that language when the board has one, English
// where it has none or lacks a text.
#pragma once

#include <string_view>

#include "board/config/board_config.h"

namespace nuvarion::board {

// `language` as a caller's record holds it (code page 437); "" is the
// board's own language (BoardConfig::language).
void UseCallerLanguage(const BoardConfig& config, std::string_view language);

}  // namespace nuvarion::board
