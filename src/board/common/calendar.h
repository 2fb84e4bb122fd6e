// Calendar days as the board reads, shows and compares them: YYYY-MM-DD on
// the command line and in everything the sysop sees, the day/month/year-byte
// date of the questionnaire's records, and JAM time stamps (the board's local
// time counted as seconds since 1970).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/records.h"

namespace nuvarion::board {

// What a date argument must look like, for messages: "--since wants " +
// kDateWanted + ", not \"...\"". One wording wherever the board takes a date.
inline constexpr char kDateWanted[] = "a real date as YYYY-MM-DD";

// Exactly YYYY-MM-DD: a four-digit year, a two-digit month and day (leading
// zeros written), a day that exists; nothing before or after. nullopt for
// anything else (2026-1-5, " 2026-01-05", 2026-02-30, 2026-13-01, 2026-01-05x).
std::optional<std::chrono::year_month_day> ParseDate(std::string_view text);

// YYYY-MM-DD. The fields are written as they are even when they make no day
// (an empty record's expiry shows as 2000-00-00).
std::string FormatDate(const std::chrono::year_month_day& day);

// The record's date; the year byte holds the year's last two digits, read in
// the window 1980 to 2079 (see DateRecord).
std::chrono::year_month_day DayOfRecord(const host::DateRecord& date);
// nullopt when the day is not valid or its year lies outside the window.
std::optional<host::DateRecord> RecordOfDay(
    const std::chrono::year_month_day& day);

// The day a JAM time stamp falls on, and the stamp shown as
// "YYYY-MM-DD HH:MM:SS" (or without the seconds). JAM stamps hold local
// time already, so there is no zone to shift.
std::chrono::year_month_day DayOfJamStamp(uint32_t stamp);
std::string FormatJamStamp(uint32_t stamp, bool with_seconds = true);

}  // namespace nuvarion::board
