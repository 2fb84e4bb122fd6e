// How the user commands word a record's fields for the sysop.
#pragma once

#include <string>

#include "host/records.h"

namespace nuvarion::app {

// The expiry date as YYYY-MM-DD; "no expiry" when its bytes are all 0; the
// bytes themselves when they make no date.
std::string ExpiryText(const host::UserRecord& record);

}  // namespace nuvarion::app
