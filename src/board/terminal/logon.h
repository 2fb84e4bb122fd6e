// The name a new caller logs on with (`nuvarion run --logon`). A caller
// who reaches the board this way is new by definition: a name that is
// already in the user base is refused, so that nobody can step into another
// caller's record by typing that caller's name.
#pragma once

#include <string>
#include <string_view>

#include "board/terminal/caller_io.h"
#include "board/users/user_base.h"

namespace nuvarion::board {

inline constexpr int kLogonTries = 3;

// The typed name without blanks at either end and with runs of blanks
// inside made one: "  Ann   Lee " and "Ann Lee" are the same name.
std::string TidyName(std::string_view typed);

// Why `name` (tidied) cannot be a new caller's name: "" when it can. The
// sysop's name is taken even when the sysop has no record. `error` is set
// when the user base cannot be read; then every name is refused.
std::string RefusedName(const std::string& name, const UserBase& users,
                        std::string_view sysop_name, std::string& error);

// Asks for a name until one is acceptable, at most kLogonTries times.
// True with the name; false with a reason for the log when the caller had
// no acceptable name in that many tries or the user base cannot be read
// (the board then hangs up). Throws CallerGone.
bool AskNewCallerName(CallerIo& io, const UserBase& users,
                      std::string_view sysop_name, std::string& name,
                      std::string& reason);

}  // namespace nuvarion::board
