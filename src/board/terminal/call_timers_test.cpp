// The call's clocks on the fake clock: when the warning and the end come,
// once a stretch, and the words the log and the caller get.
#include "board/terminal/call_timers.h"

#include <gtest/gtest.h>

#include "platform/memory_env.h"

namespace nuvarion::board {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

class CallTimersTest : public ::testing::Test {
 protected:
  CallTimersTest() : scoped_(env_) {}
  // Fake time since the start of the test.
  milliseconds At(CallTimers::TimePoint t) const {
    return std::chrono::duration_cast<milliseconds>(t - start_);
  }

  platform::MemoryEnv env_;
  platform::ScopedEnv scoped_;
  CallTimers::TimePoint start_ = env_.Monotonic();
};

TEST_F(CallTimersTest, TheWarningComesAMinuteBeforeOrAtFourFifths) {
  const struct {
    milliseconds idle, warning;
    const char* reason;
  } cases[] = {
      {20min, 19min, "inactivity limit reached (1200 seconds without input)"},
      {5min, 4min, "inactivity limit reached (300 seconds without input)"},
      {299s, 239200ms, "inactivity limit reached (299 seconds without input)"},
      {1500ms, 1200ms, "inactivity limit reached (1500 ms without input)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    CallTimers timers(c.idle, 0ms);
    timers.CountIdleFromNow();
    EXPECT_EQ(At(timers.IdleDeadline()), c.idle);
    EXPECT_EQ(At(timers.WarningDue()), c.warning);
    EXPECT_EQ(timers.IdleReason(), c.reason);
  }
}

TEST_F(CallTimersTest, OneWarningAStretchAndTheLimitCountsFromTheLastKey) {
  CallTimers timers(300s, 0ms);
  timers.CountIdleFromNow();
  env_.Advance(100s);  // a key
  timers.CountIdleFromNow();
  EXPECT_EQ(At(timers.IdleDeadline()), 400s);
  EXPECT_EQ(At(timers.WarningDue()), 340s);
  env_.Advance(240s);
  timers.Warned();
  EXPECT_EQ(timers.WarningDue(), CallTimers::TimePoint::max());
  env_.Advance(59999ms);
  EXPECT_FALSE(timers.IdleOver());
  env_.Advance(1ms);
  EXPECT_TRUE(timers.IdleOver());
  timers.CountIdleFromNow();  // the next stretch is warned again
  EXPECT_EQ(At(timers.WarningDue()), 640s);
  EXPECT_FALSE(timers.IdleOver());
}

TEST_F(CallTimersTest, NoLimitsNoDeadlines) {
  CallTimers timers(0ms, 0ms);
  timers.CountIdleFromNow();
  env_.Advance(24h * 30);
  EXPECT_EQ(timers.IdleDeadline(), CallTimers::TimePoint::max());
  EXPECT_EQ(timers.WarningDue(), CallTimers::TimePoint::max());
  EXPECT_EQ(timers.time_up(), CallTimers::TimePoint::max());
  EXPECT_FALSE(timers.IdleOver());
  EXPECT_EQ(timers.TimeUpReason(), "");
}

TEST_F(CallTimersTest, TheTimeLimitCountsFromTheCallsStart) {
  const struct {
    milliseconds limit;
    const char* reason;
  } cases[] = {
      {1min, "time limit reached (1 minute)"},
      {90s, "time limit reached (2 minutes)"},  // minutes begun
      {45min, "time limit reached (45 minutes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto opened = env_.Monotonic();
    CallTimers timers(0ms, c.limit);
    EXPECT_EQ(timers.time_up() - opened, c.limit);
    env_.Advance(c.limit - 1ms);
    EXPECT_EQ(timers.TimeUpReason(), "");
    env_.Advance(1ms);
    EXPECT_EQ(timers.TimeUpReason(), c.reason);
  }
}

TEST_F(CallTimersTest, TheWarningCountsTheSecondsLeftRoundedUp) {
  const struct {
    milliseconds left;
    const char* words;
  } cases[] = {
      {60s, "ends in 60 seconds unless"},
      {59001ms, "ends in 60 seconds unless"},
      {1ms, "ends in 1 second unless"},
      {0ms, "ends in 1 second unless"},  // never "0 seconds"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const std::string text = CallTimers::WarningText(env_.Monotonic() + c.left);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace nuvarion::board
