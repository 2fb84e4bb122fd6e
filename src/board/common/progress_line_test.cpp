#include "board/common/progress_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/fake_clock_env.h"
#include "tests/support/pty.h"

namespace nuvarion::board {
namespace {

TEST(ProgressText, CountRateAndTimeLeft) {
  const struct {
    uint64_t done, total;
    double seconds;
    const char* text;
  } cases[] = {
      {0, 5000, 0, "0 of 5000 records"},
      {1200, 5000, 2, "1200 of 5000 records, 600/s, 0:06 left"},
      {10, 100000, 1, "10 of 100000 records, 10/s, 2:46:39 left"},
      {5000, 5000, 4, "5000 of 5000 records, 1250/s, done"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressText(c.done, c.total, c.seconds, "records"), c.text);
}

// On a terminal the line is drawn and erased in place, once the work has
// taken a moment; into a pipe, nothing.
TEST(ProgressLine, OnlyOnATerminalAndOnlyForWorkThatTakesAMoment) {
  platform::FakeClockEnv clock;
  platform::ScopedEnv use(clock);
  testing::Pty pty;
  {
    ProgressLine line("areas", 3, pty.slave());
    line.Show(1);  // at once: nothing yet
    clock.clock().Advance(std::chrono::seconds(1));
    line.Show(2);
  }
  const std::string screen = pty.ReadUntil("\r\x1b[K");
  EXPECT_EQ(screen, "\r2 of 3 areas, 2/s, 0:01 left\x1b[K\r\x1b[K");

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  {
    ProgressLine line("areas", 3, pipe_fds[1]);
    clock.clock().Advance(std::chrono::seconds(1));
    line.Show(1);
  }
  ::close(pipe_fds[1]);
  char byte;
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 0);  // nothing was written
  ::close(pipe_fds[0]);
}

}  // namespace
}  // namespace nuvarion::board
