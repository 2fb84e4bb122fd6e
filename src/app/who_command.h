// `nuvarion who --board DIR`: what the callers on the board's nodes are
// doing, from the nodes' activity notes (DIR/userdoes.<node>).
#pragma once

#include <string>

#include "board/config/board_config.h"

namespace nuvarion::app {

// One line per node from 1 to config.nodes whose note exists and whose
// node a session holds (a note on a free node is a dead session's): "Node N: "
// and the note in UTF-8, trailing blanks dropped. Control bytes in a note
// show as '?', so a note can never drive the sysop's terminal.
std::string NodeActivityListing(const board::BoardConfig& config);

}  // namespace nuvarion::app
