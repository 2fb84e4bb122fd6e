// The caller's level limits from the host's LIMITS.PRO.
#pragma once

#include <cstdint>

#include "module_base/formats.h"
#include "module_base/module.h"

namespace nuvarion {

// Scans HostSystemDir + "LIMITS.PRO" (layout in run/formats.h) from the
// start for the first whole record whose level equals the caller's current
// security level and leaves it in m.LimitsRecord. False when the file is
// missing or unreadable or has no such record (LimitsRecord is then
// meaningless). The file is read afresh on every call; nothing is cached.
bool FindLevelLimits(Module& m);

// The two printable words of m.LimitsRecord, valid after a successful
// FindLevelLimits.
int16_t LimitT(const Module& m);
int16_t LimitK(const Module& m);

}  // namespace nuvarion
