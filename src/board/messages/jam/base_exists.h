// Whether a JAM base is there: the one answer the board, `msg`, `answers`
// and the logon welcome give.
#pragma once

#include <string>

namespace nuvarion::board::jam {

// True when the base's header file (BASE.jhr) is there, of any kind, or
// when it cannot be looked at for a reason other than its absence: a reader
// opening the base then says why. False only when nothing names it, that is
// when nothing has been posted to the base yet.
bool BaseExists(const std::string& base);

}  // namespace nuvarion::board::jam
