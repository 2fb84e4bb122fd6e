#include "board/common/calendar.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

TEST(CalendarTest, ParsesExactlyYearMonthDay) {
  const struct {
    const char* text;
    int y;
    unsigned m, d;
  } valid[] = {
      {"2026-01-05", 2026, 1, 5},   {"2026-12-31", 2026, 12, 31},
      {"2024-02-29", 2024, 2, 29},  {"2000-02-29", 2000, 2, 29},
      {"1900-01-01", 1900, 1, 1},   {"0001-01-01", 1, 1, 1},
      {"9999-12-31", 9999, 12, 31},
  };
  for (const auto& v : valid) {
    SCOPED_TRACE(v.text);
    const auto got = ParseDate(v.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (year_month_day{year{v.y}, month{v.m}, day{v.d}}));
    EXPECT_EQ(FormatDate(*got), v.text);
  }
  const char* const errors[] = {
      "",
      "2026-1-5",
      "2026-01-5",
      "2026-1-05",
      " 2026-01-05",
      "2026-01-05 ",
      "2026-01-05x",
      "2026-01-05\n",
      "2026-02-30",
      "2025-02-29",
      "1900-02-29",
      "2026-13-01",
      "2026-00-10",
      "2026-01-00",
      "2026-04-31",
      "26-01-05",
      "02026-01-05",
      "2026/01/05",
      "2026-01/05",
      "05.01.2026",
      "+026-01-05",
      "-026-01-05",
      "2026-0x-05",
      "2026- 1-05",
      "2026-01-5 ",
      "2026-01-32",
      "20260105",
  };
  for (const char* text : errors) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseDate(text).has_value());
  }
  // A NUL inside the text is not the end of it.
  EXPECT_FALSE(ParseDate(std::string_view("2026-01-05\0", 11)).has_value());
}

TEST(CalendarTest, RecordDatesHoldTwoDigitYearsFrom1980To2079) {
  const struct {
    const char* text;
    int year_byte;  // -1: outside the window
  } cases[] = {
      {"1979-12-31", -1}, {"1980-01-01", 80}, {"1999-12-31", 99},
      {"2000-01-01", 0},  {"2026-01-05", 26}, {"2079-12-31", 79},
      {"2080-01-01", -1}, {"1900-01-01", -1}, {"2126-01-05", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto record = RecordOfDay(*ParseDate(c.text));
    ASSERT_EQ(record.has_value(), c.year_byte >= 0);
    if (!record) continue;
    EXPECT_EQ(record->year, c.year_byte);
    EXPECT_EQ(FormatDate(DayOfRecord(*record)), c.text);
  }
  EXPECT_EQ(RecordOfDay(year{2026} / 2 / 30), std::nullopt);
  host::DateRecord empty;
  empty.day = 0;
  empty.month = 0;
  EXPECT_EQ(FormatDate(DayOfRecord(empty)), "2000-00-00");
}

TEST(CalendarTest, JamStampsAreLocalSecondsSince1970) {
  EXPECT_EQ(FormatJamStamp(0), "1970-01-01 00:00:00");
  EXPECT_EQ(FormatJamStamp(1797897600u + 13 * 3600 + 32 * 60 + 24),
            "2026-12-22 13:32:24");
  EXPECT_EQ(FormatJamStamp(1797897600u + 13 * 3600 + 32 * 60 + 24, false),
            "2026-12-22 13:32");
  EXPECT_EQ(FormatJamStamp(4294967295u), "2106-02-07 06:28:15");
  EXPECT_EQ(DayOfJamStamp(1797897600u - 1), year{2026} / 12 / 21);
  EXPECT_EQ(DayOfJamStamp(1797897600u), year{2026} / 12 / 22);
  EXPECT_EQ(DayOfJamStamp(951782400u), year{2000} / 2 / 29);
}

}  // namespace
}  // namespace nuvarion::board
