// The year bytes of the board's records: the year's last two digits, read in
// the window of host::DateRecord (1980 to 2079).
//
// Records stored by earlier versions counted years from 1900 (2026 was 126).
// A record says which it holds in its board-only byte kYearFormatOffset:
// 0 in earlier versions' records (they left that area zero), kTwoDigitYears
// once converted or made by this version. So each record is converted once,
// however often the board starts.
#pragma once

#include "host/records.h"

namespace nuvarion::board {

// Marks a record as holding two-digit years (for records the board makes).
void MarkTwoDigitYears(host::UserRecord& record);

// Converts a record of an earlier version: the expiry year byte, when 100 or
// more, loses 100 (the one year byte the board stores), and the record is
// marked. False, and nothing changed, when the record was marked already.
bool ConvertToTwoDigitYears(host::UserRecord& record);

// The questionnaire counts the expiry from today's year byte in whole years
// and knows no century: what it made of a year past the window's end, or of
// a new century, is turned back into the full year it meant and kept inside
// the window (a later year becomes 31 December 2079). `before` is the record
// as it was before the run; an expiry the run left alone is not touched.
// True when the record was changed.
bool MendExpiry(host::UserRecord& record, const host::UserRecord& before,
                const host::DateRecord& today);

}  // namespace nuvarion::board
