#include "account/level.h"

#include <string>

#include "host/host.h"
#include "module_base/choose_ini.h"
#include "platform/decimal.h"
#include "platform/time_format.h"

namespace nuvarion {

using namespace host;

DateRecord AddMonths(const DateRecord& today, int months) {
  // Count in months since January of year byte 0, so that carries and
  // borrows of any size come out of one division.
  long total = long{today.year} * 12 + (long{today.month} - 1) + months;
  long year = total >= 0 ? total / 12 : (total - 11) / 12;
  const int month = static_cast<int>(total - year * 12) + 1;
  if (year < 0) return DateRecord{1, 1, 0};
  if (year > 255) return DateRecord{31, 12, 255};
  DateRecord out;
  out.year = static_cast<uint8_t>(year);
  out.month = static_cast<uint8_t>(month);
  const int last = platform::DaysInMonth(DateRecord::FullYear(out.year), month);
  out.day = today.day > last ? static_cast<uint8_t>(last) : today.day;
  return out;
}

void UpgradeLevel(Module& m) {
  UserRecord& user = CurrentUser();
  std::string value;
  if (ReadKey(m, keys::kToLevel, value)) {
    user.SetLevel(static_cast<int16_t>(platform::DecimalValue(value)));
    HostLevelChanged();
  }
  if (ReadKey(m, keys::kExpLevel, value)) {
    user.SetExpLevel(static_cast<int16_t>(platform::DecimalValue(value)));
  }
  if (ReadKey(m, keys::kExpDate, value)) {
    const DateRecord until =
        AddMonths(HostDate(), platform::DecimalValue(value));
    user.SetByte(UserRecord::kExpDayOffset, until.day);
    user.SetByte(UserRecord::kExpMonthOffset, until.month);
    user.SetByte(UserRecord::kExpYearOffset, until.year);
  }
}

}  // namespace nuvarion
