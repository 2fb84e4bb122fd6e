#include "board/common/year_bytes.h"

namespace nuvarion::board {

using host::DateRecord;
using host::UserRecord;

void MarkTwoDigitYears(UserRecord& record) {
  record.SetByte(UserRecord::kYearFormatOffset, UserRecord::kTwoDigitYears);
}

bool ConvertToTwoDigitYears(UserRecord& record) {
  if (record.Byte(UserRecord::kYearFormatOffset) == UserRecord::kTwoDigitYears)
    return false;
  const uint8_t year = record.Byte(UserRecord::kExpYearOffset);
  if (year >= 100)
    record.SetByte(UserRecord::kExpYearOffset,
                   static_cast<uint8_t>(year - 100));
  MarkTwoDigitYears(record);
  return true;
}

bool MendExpiry(UserRecord& record, const UserRecord& before,
                const DateRecord& today) {
  constexpr size_t kDay = UserRecord::kExpDayOffset,
                   kMonth = UserRecord::kExpMonthOffset,
                   kYear = UserRecord::kExpYearOffset;
  if (record.Byte(kDay) == before.Byte(kDay) &&
      record.Byte(kMonth) == before.Byte(kMonth) &&
      record.Byte(kYear) == before.Byte(kYear))
    return false;
  // The run counted whole years on from today's byte.
  const int full =
      DateRecord::FullYear(today.year) + (int{record.Byte(kYear)} - today.year);
  uint8_t day = record.Byte(kDay), month = record.Byte(kMonth);
  int year = full;
  if (full > DateRecord::kLastYear) {
    year = DateRecord::kLastYear;
    day = 31;
    month = 12;
  } else if (full < DateRecord::kFirstYear) {
    year = DateRecord::kFirstYear;
    day = 1;
    month = 1;
  }
  const uint8_t byte = DateRecord::YearByte(year);
  if (byte == record.Byte(kYear) && day == record.Byte(kDay) &&
      month == record.Byte(kMonth))
    return false;
  record.SetByte(kDay, day);
  record.SetByte(kMonth, month);
  record.SetByte(kYear, byte);
  return true;
}

}  // namespace nuvarion::board
