#include "platform/time_format.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace nuvarion::platform {
namespace {

// The board's zone for one test: the POSIX Env reads TZ.
class InZone {
 public:
  explicit InZone(const char* zone) {
    const char* old = ::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~InZone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

constexpr std::time_t kMoment = 1767225599;  // 2025-12-31 23:59:59 UTC

TEST(TimeFormat, ShowsTheBoardsLocalTime) {
  const InZone zone("XYZ-5:30");  // UTC+5:30: the new year has begun
  EXPECT_EQ(FormatLocalTime(kMoment, "%Y-%m-%d %H:%M:%S"),
            "2026-01-01 05:29:59");
  EXPECT_EQ(FormatLocalTime(kMoment, "%Y%m%d-%H%M%S"), "20260101-052959");
  EXPECT_EQ(ZoneOffsetOf(kMoment), "+0530");
  EXPECT_EQ(LocalStampOf(kMoment), 1767225599u + 19800u);
}

TEST(TimeFormat, ZonesWestOfUtcAndUtcItself) {
  {
    const InZone zone("ABC+3:30");  // UTC-3:30
    EXPECT_EQ(FormatLocalTime(kMoment, "%Y-%m-%d %H:%M"), "2025-12-31 20:29");
    EXPECT_EQ(ZoneOffsetOf(kMoment), "-0330");
    EXPECT_EQ(LocalStampOf(kMoment), 1767225599u - 12600u);
  }
  const InZone zone("UTC0");
  EXPECT_EQ(ZoneOffsetOf(kMoment), "+0000");
  EXPECT_EQ(LocalStampOf(kMoment), 1767225599u);
}

TEST(TimeFormat, DaysInMonthCountsLeapYears) {
  struct Case {
    int year, month, days;
  };
  for (const Case& c : {Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2000, 2, 29},
                        Case{1900, 2, 28}, Case{2100, 2, 28}, Case{2026, 4, 30},
                        Case{2026, 12, 31}, Case{2026, 1, 31}}) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

}  // namespace
}  // namespace nuvarion::platform
