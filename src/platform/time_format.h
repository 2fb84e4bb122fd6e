// The board's one way to show and count local time. The local time always
// comes from CurrentEnv().LocalTime, so a test's Env fixes the zone and the
// clock for every line, stamp and listing at once.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace nuvarion::platform {

// The local time of `when`; nullopt when the Env cannot give it.
std::optional<std::tm> LocalTimeOf(std::time_t when);

// `when` in local time through strftime's `format` ("%Y-%m-%d %H:%M:%S");
// an empty text when the local time cannot be had.
__attribute__((format(strftime, 2, 0))) std::string FormatLocalTime(
    std::time_t when, const char* format);

// JAM keeps local time counted as seconds since 1970: `when` moved by the
// zone's offset.
std::uint32_t LocalStampOf(std::time_t when);

// The zone's offset from UTC at `when` as JAM's TZUTC wants it: "+HHMM" or
// "-HHMM".
std::string ZoneOffsetOf(std::time_t when);

// The days of `month` (1 to 12) in `year`, leap years counted.
int DaysInMonth(int year, int month);

}  // namespace nuvarion::platform
