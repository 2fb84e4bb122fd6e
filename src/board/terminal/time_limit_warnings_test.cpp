#include "board/terminal/call_timers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board/terminal/caller_io.h"
#include "board/terminal/terminal_io.h"
#include "platform/memory_env.h"

namespace nuvarion::board {
namespace {

using namespace std::chrono_literals;

// A door's caller who has N minutes and sits at a field: the warnings come
// 5, 2 and 1 minutes before the end (those after the call began), each with
// the field shown again, then a goodbye, and the call ends at the limit. On
// the fake clock: nothing here waits for real.
TEST(CallTimers, TheTimeLimitWarnsAtFiveTwoAndOneMinutesAndSaysGoodbye) {
  const struct {
    std::chrono::minutes limit;
    std::vector<std::string> warnings;
  } cases[] = {
      {10min, {"5 minutes", "2 minutes", "1 minute"}},
      {5min, {"2 minutes", "1 minute"}},  // five minutes left from the start
      {3min, {"2 minutes", "1 minute"}},
      {1min, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit.count()) + " minutes");
    platform::MemoryEnv env;
    platform::ScopedEnv scoped(env);
    int s[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    TerminalIo::Options o;
    o.cp437 = true;
    o.plain = true;
    o.time_limit = c.limit;
    std::string reason;
    {
      TerminalIo io(s[0], s[0], o);
      io.Write("Your town: ");
      ASSERT_EQ(::write(s[1], "Ber", 3), 3);
      try {
        io.ReadField(25, kModeAny);
        ADD_FAILURE() << "the field returned";
      } catch (const CallerGone& gone) {
        reason = gone.reason;
      }
    }
    EXPECT_EQ(reason, "time limit reached (" + std::to_string(c.limit.count()) +
                          (c.limit == 1min ? " minute)" : " minutes)"));
    // The call ended at its limit, not a poll later.
    EXPECT_GE(env.Elapsed(), c.limit);
    EXPECT_LT(env.Elapsed(), c.limit + 1s);
    ::shutdown(s[0], SHUT_WR);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(s[1], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<size_t>(n));
    ::close(s[0]);
    ::close(s[1]);
    std::string want = "Your town: Ber";
    for (const std::string& w : c.warnings) {
      want += "\r\n\aYour time on this board ends in " + w +
              ".\r\nBer";  // the field again, as it was
    }
    want += "\r\n\aYour time on this board is up. Goodbye!\r\n";
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace nuvarion::board
