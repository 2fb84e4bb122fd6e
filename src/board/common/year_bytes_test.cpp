// Year bytes of the board's records: the one-time conversion of earlier
// versions' records and the mend of an expiry the questionnaire counted.
#include "board/common/year_bytes.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

using host::DateRecord;
using host::UserRecord;

struct Ymd {
  int day, month, year;
};

UserRecord WithExpiry(Ymd d, int format) {
  UserRecord r;
  r.data()[868] = static_cast<uint8_t>(d.day);
  r.data()[869] = static_cast<uint8_t>(d.month);
  r.data()[870] = static_cast<uint8_t>(d.year);
  r.data()[908] = static_cast<uint8_t>(format);
  return r;
}

Ymd ExpiryOf(const UserRecord& r) {
  return {r.data()[868], r.data()[869], r.data()[870]};
}

TEST(YearBytes, EarlierRecordsAreConvertedOnceAndMarked) {
  const struct {
    int year, format;
    bool converts;
    int year_after;
  } cases[] = {
      {126, 0, true, 26},    // 2026 counted from 1900
      {100, 0, true, 0},     // 2000
      {179, 0, true, 79},    // 2079
      {99, 0, true, 99},     // 1999 reads the same either way
      {0, 0, true, 0},       // an expiry never set
      {26, 1, false, 26},    // converted already
      {126, 1, false, 126},  // marked: never touched again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " format " +
                 std::to_string(c.format));
    UserRecord r = WithExpiry({22, 3, c.year}, c.format);
    UserRecord expected = WithExpiry({22, 3, c.year_after}, 1);
    EXPECT_EQ(ConvertToTwoDigitYears(r), c.converts);
    EXPECT_TRUE(r == expected);
    EXPECT_FALSE(ConvertToTwoDigitYears(r));  // once
    EXPECT_TRUE(r == expected);
  }
}

TEST(YearBytes, ExpiryIsMendedIntoTheWindow) {
  const struct {
    const char* what;
    int today;  // year byte
    Ymd after;  // as the questionnaire left it
    Ymd mended;
  } cases[] = {
      {"inside the window", 26, {22, 3, 27}, {22, 3, 27}},
      {"into a new century", 99, {15, 3, 100}, {15, 3, 0}},
      {"1999 plus two years", 99, {15, 3, 101}, {15, 3, 1}},
      {"past 2079", 79, {15, 2, 80}, {31, 12, 79}},
      {"a hundred years on", 26, {22, 3, 126}, {31, 12, 79}},
      {"the byte's own end", 26, {31, 12, 255}, {31, 12, 79}},
      {"back before 1980", 85, {1, 1, 0}, {1, 1, 80}},
      {"back to 2000", 26, {1, 1, 0}, {1, 1, 0}},
  };
  const UserRecord before = WithExpiry({0, 0, 0}, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord r = WithExpiry(c.after, 1);
    DateRecord today;
    today.day = 10;
    today.month = 3;
    today.year = static_cast<uint8_t>(c.today);
    const bool changed =
        c.after.year != c.mended.year || c.after.day != c.mended.day;
    EXPECT_EQ(MendExpiry(r, before, today), changed);
    EXPECT_EQ(ExpiryOf(r).day, c.mended.day);
    EXPECT_EQ(ExpiryOf(r).month, c.mended.month);
    EXPECT_EQ(ExpiryOf(r).year, c.mended.year);
  }
  // An expiry the run left alone is the record's own business.
  UserRecord untouched = WithExpiry({22, 3, 126}, 1);
  DateRecord today;
  today.year = 26;
  EXPECT_FALSE(MendExpiry(untouched, untouched, today));
  EXPECT_EQ(ExpiryOf(untouched).year, 126);
}

}  // namespace
}  // namespace nuvarion::board
