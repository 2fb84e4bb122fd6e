// The sysop's changes to a caller's record wait for the caller's call to end.
#pragma once

#include <string>

#include "board/config/board_config.h"
#include "host/records.h"

namespace nuvarion::app {

// Why the record may not be changed now: its caller is on line, or a caller
// is logging on with its name (at the password prompt, say), on a node of
// the board. "" when no session holds the name.
std::string OnLineCheck(const board::BoardConfig& config,
                        const host::UserRecord& record);

}  // namespace nuvarion::app
