// The sysop's verdict on an application, the same from the command line
// (`nuvarion applications approve|deny`) and the full-screen review: one
// write transaction each (board/users/user_base.h), logged.
#pragma once

#include <string>

#include "board/config/board_config.h"
#include "board/users/user_base.h"

namespace nuvarion::sysop {

enum class Verdict {
  kDone,
  kNoApplication,  // no such caller, or one without an application
  kRefused,        // settled already, or the caller is on line now
  kFailed,         // the user base could not be read or written
};

// Approves the application of `name` with `preset` (nullptr: none, the
// level and expiry stay as they are): the preset's level, and an expiry
// ExpiresDays from today (0: none). `line` is the one line for the sysop,
// also written to the log on success; on failure it says why.
Verdict ApproveApplication(const board::BoardConfig& config,
                           board::UserBase& users, const std::string& name,
                           const board::ValidationPreset* preset,
                           std::string& line);

// Denies it, with `reason` for the caller to read at the next logon.
Verdict DenyApplication(const board::BoardConfig& config,
                        board::UserBase& users, const std::string& name,
                        const std::string& reason, std::string& line);

}  // namespace nuvarion::sysop
