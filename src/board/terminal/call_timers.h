// The clocks that end a call on a terminal line: the inactivity limit, with
// its warning a while before, and the time limit of the whole call.
//
// Contract: CallTimers only keeps time; it never waits and never ends
// anything itself. The line asks it when a wait must end and why
// (IdleReason, TimeUpReason), and tells it when the caller was last there
// (CountIdleFromNow). Every clock read is platform::CurrentEnv().Monotonic(),
// so a test can run the timers on an Env with a fake clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace nuvarion::board {

class CallTimers {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // `idle`: the inactivity limit, 0 for none. `time_limit`: how long the
  // call may last from now, 0 for no limit.
  CallTimers(std::chrono::milliseconds idle,
             std::chrono::milliseconds time_limit);

  // The inactivity limit counts from now: a wait for the caller begins, or
  // the caller typed a key a field takes (IsFieldKey). Telnet commands,
  // NULs, escape sequences and cursor reports are the caller's software,
  // not the caller, and must not count: else a client that sends them
  // without end would hold the line for ever.
  void CountIdleFromNow();

  // The inactivity limit counted from `from`; max() when there is none.
  TimePoint IdleDeadline(TimePoint from) const;
  // The same from the last CountIdleFromNow().
  TimePoint IdleDeadline() const { return IdleDeadline(idle_from_); }
  // The limit has passed since the last CountIdleFromNow().
  bool IdleOver() const;
  // The log's words for a call dropped for inactivity.
  std::string IdleReason() const;

  // When the caller is to be warned in this stretch of idleness; max()
  // when there is no limit or the caller was warned of this stretch.
  TimePoint WarningDue() const;
  // The warning for this stretch went out: no second one until the caller
  // is there again.
  void Warned() { warned_for_ = idle_from_; }
  // The warning's words, counting the seconds left until `deadline`.
  static std::string WarningText(TimePoint deadline);

  // The end of the whole call; max() when there is no limit.
  TimePoint time_up() const { return time_up_; }
  // "" while the call has time left; else the log's words for its end.
  std::string TimeUpReason() const;

  // The caller is told 5, 2 and 1 minutes before the time limit ends the
  // call (only of the points that come after the call began: a call of 3
  // minutes hears of 2 and 1). When the next of them is due; max() when
  // none is left or there is no limit. A point passed while nobody waited
  // for the caller is due at once.
  TimePoint TimeWarningDue() const;
  // The warning due went out: every point passed by now is done with.
  void TimeWarned();
  // The warning's words, counting the whole minutes left (rounded up).
  std::string TimeWarningText() const;
  // The last line the caller gets when the time is up.
  static std::string TimeUpText();

 private:
  std::chrono::milliseconds idle_;
  std::chrono::milliseconds time_limit_;
  TimePoint idle_from_{};
  // The stretch of idleness the caller was warned of (its idle_from_).
  std::optional<TimePoint> warned_for_;
  TimePoint time_up_ = TimePoint::max();
  // How many of kTimeWarnings are done with.
  size_t time_warnings_done_ = 0;
};

}  // namespace nuvarion::board
