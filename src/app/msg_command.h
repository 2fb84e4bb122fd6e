// `nuvarion msg list --board DIR AREA` and `nuvarion msg read --board DIR
// AREA NUMBER`: the sysop's view of a message area, as UTF-8.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "board/config/board_config.h"
#include "platform/file.h"

namespace nuvarion::app {

// One line per message of the area: number, date, sender, receiver,
// subject. Results as for subcommands (0, 1 reported failure).
int ListMessages(
    const board::AreaConfig& area, std::FILE* out, std::FILE* err,
    std::chrono::milliseconds lock_wait = platform::kDefaultLockWait);

// The message with that number: its header lines, kludges as "@" lines,
// then the text.
int ReadMessage(
    const board::AreaConfig& area, long number, std::FILE* out, std::FILE* err,
    std::chrono::milliseconds lock_wait = platform::kDefaultLockWait);

}  // namespace nuvarion::app
