#include "board/common/calendar.h"

#include <cstdio>

#include "platform/number.h"

namespace nuvarion::board {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::sys_seconds;
using std::chrono::year;
using std::chrono::year_month_day;

// The digits text[from, from + count) as a number; -1 when one is no digit.
int Digits(std::string_view text, size_t from, size_t count) {
  const std::optional<long long> value =
      platform::ParseNumber(text.substr(from, count), 0, 9999);
  return value ? static_cast<int>(*value) : -1;
}

}  // namespace

std::optional<year_month_day> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return std::nullopt;
  const int y = Digits(text, 0, 4);
  const int m = Digits(text, 5, 2);
  const int d = Digits(text, 8, 2);
  if (y < 0 || m < 0 || d < 0) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatDate(const year_month_day& date) {
  char buf[32];
  std::snprintf(
      buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

year_month_day DayOfRecord(const host::DateRecord& date) {
  return year_month_day{year{host::DateRecord::FullYear(date.year)},
                        month{date.month}, day{date.day}};
}

std::optional<host::DateRecord> RecordOfDay(const year_month_day& date) {
  const int y = static_cast<int>(date.year());
  if (!date.ok() || y < host::DateRecord::kFirstYear ||
      y > host::DateRecord::kLastYear)
    return std::nullopt;
  host::DateRecord out;
  out.day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
  out.month = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
  out.year = host::DateRecord::YearByte(y);
  return out;
}

year_month_day DayOfJamStamp(uint32_t stamp) {
  return year_month_day{std::chrono::floor<std::chrono::days>(
      sys_seconds{std::chrono::seconds{stamp}})};
}

std::string FormatJamStamp(uint32_t stamp, bool with_seconds) {
  const sys_seconds t{std::chrono::seconds{stamp}};
  const sys_days date = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::hh_mm_ss time{t - date};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d",
                FormatDate(year_month_day{date}).c_str(),
                static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()));
  std::string out = buf;
  if (with_seconds) {
    std::snprintf(buf, sizeof buf, ":%02d",
                  static_cast<int>(time.seconds().count()));
    out += buf;
  }
  return out;
}

}  // namespace nuvarion::board
