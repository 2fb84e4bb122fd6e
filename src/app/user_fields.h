// How the user commands word a record's fields for the sysop.
#pragma once

#include <string>

#include "host/records.h"

namespace nuvarion::app {

// The expiry date as YYYY-MM-DD; "no expiry" when its bytes are all 0; the
// bytes themselves when they make no date.
std::string ExpiryText(const host::UserRecord& record);

// A name typed on the command line (UTF-8) in the record's code page 437.
// Control characters are kept, so that a name imported with one can be
// named; text that is not UTF-8 is taken as code page 437 already.
std::string TypedName(const std::string& typed);

}  // namespace nuvarion::app
