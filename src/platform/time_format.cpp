#include "platform/time_format.h"

#include <chrono>
#include <cstdio>

#include "platform/env.h"

namespace nuvarion::platform {

std::optional<std::tm> LocalTimeOf(std::time_t when) {
  std::tm local{};
  if (!CurrentEnv().LocalTime(when, local)) return std::nullopt;
  return local;
}

std::string FormatLocalTime(std::time_t when, const char* format) {
  const std::optional<std::tm> local = LocalTimeOf(when);
  if (!local) return "";
  char text[64];
  // The format is checked where it is written: the declaration carries
  // strftime's format attribute.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const size_t size = std::strftime(text, sizeof text, format, &*local);
#pragma GCC diagnostic pop
  return std::string(text, size);
}

std::uint32_t LocalStampOf(std::time_t when) {
  const std::optional<std::tm> local = LocalTimeOf(when);
  const long offset = local ? local->tm_gmtoff : 0;
  return static_cast<std::uint32_t>(when + offset);
}

std::string ZoneOffsetOf(std::time_t when) {
  const std::optional<std::tm> local = LocalTimeOf(when);
  long minutes = (local ? local->tm_gmtoff : 0) / 60;
  const char sign = minutes < 0 ? '-' : '+';
  if (minutes < 0) minutes = -minutes;
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d%02d", sign,
                static_cast<int>(minutes / 60 % 100),
                static_cast<int>(minutes % 60));
  return text;
}

int DaysInMonth(int year, int month) {
  using namespace std::chrono;
  const year_month_day_last last{
      std::chrono::year{year} /
      std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

}  // namespace nuvarion::platform
