#include "board/terminal/call_timers.h"

#include <algorithm>
#include <iterator>

#include "board/texts/caller_texts.h"
#include "platform/env.h"

namespace nuvarion::board {
namespace {

CallTimers::TimePoint Now() { return platform::CurrentEnv().Monotonic(); }

// Before the end of the call, in the order they come.
constexpr std::chrono::minutes kTimeWarnings[] = {
    std::chrono::minutes(5), std::chrono::minutes(2), std::chrono::minutes(1)};
constexpr size_t kTimeWarningCount = std::size(kTimeWarnings);

}  // namespace

CallTimers::CallTimers(std::chrono::milliseconds idle,
                       std::chrono::milliseconds time_limit)
    : idle_(idle), time_limit_(time_limit) {
  if (time_limit_.count() > 0) time_up_ = Now() + time_limit_;
  // A point at or before the start of the call is no warning: the caller
  // has less than that from the first moment.
  while (time_warnings_done_ < kTimeWarningCount &&
         kTimeWarnings[time_warnings_done_] >= time_limit_)
    ++time_warnings_done_;
}

CallTimers::TimePoint CallTimers::TimeWarningDue() const {
  if (time_up_ == TimePoint::max() || time_warnings_done_ >= kTimeWarningCount)
    return TimePoint::max();
  return time_up_ - kTimeWarnings[time_warnings_done_];
}

void CallTimers::TimeWarned() {
  const TimePoint now = Now();
  while (time_warnings_done_ < kTimeWarningCount &&
         time_up_ - kTimeWarnings[time_warnings_done_] <= now)
    ++time_warnings_done_;
}

std::string CallTimers::TimeWarningText() const {
  const auto left = std::chrono::ceil<std::chrono::minutes>(time_up_ - Now());
  const long minutes = std::max<long>(1, static_cast<long>(left.count()));
  return "\r\n\a\x1b[0;1;31mYour time on this board ends in " +
         std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
         ".\x1b[0;37m\r\n";
}

std::string CallTimers::TimeUpText() {
  return "\r\n\a\x1b[0;1;31mYour time on this board is up. "
         "Goodbye!\x1b[0;37m\r\n";
}

void CallTimers::CountIdleFromNow() { idle_from_ = Now(); }

CallTimers::TimePoint CallTimers::IdleDeadline(TimePoint from) const {
  if (idle_.count() <= 0) return TimePoint::max();
  return from + idle_;
}

bool CallTimers::IdleOver() const { return Now() >= IdleDeadline(); }

std::string CallTimers::IdleReason() const {
  const auto ms = idle_.count();
  return "inactivity limit reached (" +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds"
                         : std::to_string(ms) + " ms") +
         " without input)";
}

// A minute before the limit, or at four fifths of a short one.
CallTimers::TimePoint CallTimers::WarningDue() const {
  if (IdleDeadline() == TimePoint::max() || warned_for_ == idle_from_)
    return TimePoint::max();
  const auto before =
      std::min<std::chrono::milliseconds>(std::chrono::seconds(60), idle_ / 5);
  return idle_from_ + idle_ - before;
}

std::string CallTimers::WarningText(TimePoint deadline) {
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Now());
  const long seconds = std::max<long>(1, static_cast<long>(left.count()));
  return "\r\n\a\x1b[0;1;31m" +
         (seconds == 1
              ? Text(TextId::kIdleWarningOneSecond)
              : Text(TextId::kIdleWarning, {std::to_string(seconds)})) +
         "\x1b[0;37m\r\n";
}

std::string CallTimers::TimeUpReason() const {
  if (Now() < time_up_) return "";
  const auto minutes =
      std::chrono::ceil<std::chrono::minutes>(time_limit_).count();
  return "time limit reached (" + std::to_string(minutes) +
         (minutes == 1 ? " minute)" : " minutes)");
}

}  // namespace nuvarion::board
