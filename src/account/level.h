// The caller's new access: security level, expiration level and expiration
// date, always from NUVARION.INI (BaseIni), never from a language file.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "module_base/module.h"

namespace nuvarion {

// TOLEVEL sets the security level (and the host is told at once), EXPLEVEL
// the expiration level, EXPDATE the expiration date that many months from
// today. Each key acts on its own; a missing key leaves its field alone.
void UpgradeLevel(Module& m);

// `today` moved by `months` (either direction, any number of years), with
// the day pulled back to the last day of a shorter target month. The year
// byte is counted on as a number of years, whatever the host's encoding; a
// result outside what the byte can hold stops at its first or last day
// (1 January of byte 0, 31 December of byte 255).
host::DateRecord AddMonths(const host::DateRecord& today, int months);

}  // namespace nuvarion
