#include "board/terminal/terminal_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include "board/terminal/caller_io.h"
#include "board/terminal/code_page_probe.h"
#include "platform/memory_env.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using namespace std::string_literals;
using testing::Pty;
using testing::Visible;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// An inactivity limit on every test's line, so that a fault shows as a
// failure instead of a test that waits for ever.
TerminalIo::Options Utf8() {
  TerminalIo::Options o;
  o.idle = std::chrono::seconds(20);
  return o;
}

// A caller's line on MemoryEnv's fake clock: a socket pair, so that what
// one end writes is there for the other's next look at once (a pty passes
// bytes on in the kernel's own time), keys typed at fake instants and the
// screen as it stood at others.
class FakeClockLine {
 public:
  FakeClockLine() : scoped_(env_) {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s_), 0);
    ::fcntl(s_[1], F_SETFL, O_NONBLOCK);
  }
  ~FakeClockLine() {
    ::close(s_[0]);
    ::close(s_[1]);
  }
  int board_end() const { return s_[0]; }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(s_[1], keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }
  void TypeAt(milliseconds t, std::string keys) {
    env_.At(t, [this, keys] { Type(keys); });
  }
  // Everything shown by `t`, filled in when the clock gets there.
  const std::string& ScreenAt(milliseconds t) {
    std::string& slot = looks_[t];
    env_.At(t, [this, &slot] { slot = Screen(); });
    return slot;
  }
  const std::string& Screen() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(s_[1], buf, sizeof buf)) > 0)
      screen_.append(buf, static_cast<size_t>(n));
    return screen_;
  }
  milliseconds Elapsed() const {
    return std::chrono::duration_cast<milliseconds>(env_.Elapsed());
  }
  platform::MemoryEnv& env() { return env_; }

 private:
  platform::MemoryEnv env_;
  platform::ScopedEnv scoped_;
  int s_[2] = {-1, -1};
  std::string screen_;
  std::map<milliseconds, std::string> looks_;
};

// The line's waits end at their deadlines exactly on the fake clock; a
// bound this wide only leaves room for a wait taken in pieces.
constexpr milliseconds kStep = 10ms;

size_t Warnings(const std::string& screen) {
  size_t n = 0;
  for (size_t at = screen.find("You have typed nothing");
       at != std::string::npos;
       at = screen.find("You have typed nothing", at + 1))
    ++n;
  return n;
}

TEST(TerminalIoTest, TranslatesTheModulesBytes) {
  struct Case {
    bool cp437;
    std::string in;
    std::string shown;
  } cases[] = {
      {false,
       "\x0C\x03Nuvarion 2.20\xE1"
       "1\x07\n\xC4\xC4",
       "\x1b[2J\x1b[H\x1b[0;1;33mNuvarion 2.20\xC3\x9F"
       "1\x1b[0;37m\r\n"
       "\xE2\x94\x80\xE2\x94\x80"},
      {true,
       "\x01"
       "2.20\xE1"
       "1\n\xC4",
       "\x1b[0;1;31m2.20\xE1"
       "1\r\n\xC4"},
      {false, "ab\x08-", "ab\x08-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.in));
    Pty pty;
    TerminalIo::Options o = Utf8();
    o.cp437 = c.cp437;
    TerminalIo io(pty.slave(), pty.slave(), o);
    io.Write(c.in);
    io.Flush();
    EXPECT_EQ(Visible(pty.ReadUntil(c.shown)), Visible(c.shown));
  }
}

TEST(TerminalIoTest, ScreensGetCarriageReturnsAndUtf8AndWaitForAKey) {
  Pty pty;
  TerminalIo io(pty.slave(), pty.slave(), Utf8());
  pty.Type("k");
  io.WriteScreen("\x1b[1;36m\xC9\xCD\xBB\r\nx\ny");
  io.Flush();
  const std::string want =
      "\x1b[1;36m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\nx\r\ny\r\n"
      "\x1b[0;37mPress any key to continue...\r\x1b[K";
  EXPECT_EQ(Visible(pty.ReadUntil(want)), Visible(want));
}

// A door's caller on a plain ASCII terminal: the board's colours, the
// screen clearing and a screen file's own sequences are all left out, and
// the key prompt is blanked out instead of erased.
TEST(TerminalIoTest, PlainTerminalGetsNoEscapeSequences) {
  Pty pty;
  TerminalIo::Options o = Utf8();
  o.plain = true;
  TerminalIo io(pty.slave(), pty.slave(), o);
  io.Write("\x0C\x03Title\x07\n");
  pty.Type("k");
  io.WriteScreen("\x1b[1;36mArt\x1b[0m\r\n");
  io.Flush();
  const std::string want = "Title\r\nArt\r\nPress any key to continue...\r" +
                           std::string(28, ' ') + "\r";
  EXPECT_EQ(Visible(pty.ReadUntil(want)), Visible(want));
}

// A screen longer than the terminal's height stops at each page until a
// key; the height is the terminal's own (TIOCGWINSZ), here 4 rows.
TEST(TerminalIoTest, LongScreenIsPagedByTheTerminalsHeight) {
  Pty pty;
  winsize ws{};
  ws.ws_row = 4;
  ws.ws_col = 80;
  ASSERT_EQ(::ioctl(pty.slave(), TIOCSWINSZ, &ws), 0);
  TerminalIo io(pty.slave(), pty.slave(), Utf8());
  EXPECT_EQ(io.ScreenRows(), 4);
  pty.Type("abc");
  io.WriteScreen("1\n2\n3\n4\n5\n6\n7\n");
  io.Flush();
  const std::string more = "\x1b[0;37m-- More --\r\x1b[K";
  const std::string want =
      "1\r\n2\r\n3\r\n" + more + "4\r\n5\r\n6\r\n" + more +
      "7\r\n\x1b[0;37mPress any key to continue...\r\x1b[K";
  EXPECT_EQ(Visible(pty.ReadUntil(want)), Visible(want));
}

// Nothing typed: one warning a minute before the limit (at four fifths of
// a limit under five minutes), with the field's text shown again under it,
// then the line is dropped at the limit.
TEST(TerminalIoTest, IdleCallerIsWarnedBeforeTheLineIsDropped) {
  const struct {
    milliseconds idle, warned_at;
    const char* left;  // the warning's count
    const char* reason;
  } cases[] = {
      {300s, 240s, "60 seconds", "300 seconds"},
      {120s, 96s, "24 seconds", "120 seconds"},
      {1500ms, 1200ms, "1 second", "1500 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    FakeClockLine line;
    TerminalIo::Options o;
    o.idle = c.idle;
    TerminalIo io(line.board_end(), line.board_end(), o);
    line.Type("ab");
    const std::string& before = line.ScreenAt(c.warned_at - kStep);
    const std::string& after = line.ScreenAt(c.warned_at + kStep);
    const std::string& at_limit = line.ScreenAt(c.idle - kStep);
    std::string reason;
    try {
      io.ReadField(10, kModeAny);
      ADD_FAILURE() << "the field returned";
    } catch (const CallerGone& gone) {
      reason = gone.reason;
    }
    EXPECT_EQ(reason, "inactivity limit reached (" + std::string(c.reason) +
                          " without input)");
    EXPECT_GE(line.Elapsed(), c.idle);
    EXPECT_LE(line.Elapsed(), c.idle + kStep);
    EXPECT_EQ(Visible(before), "ab");
    const std::string warned =
        "ab\r\n\a\x1b[0;1;31mYou have typed nothing for a while: this call "
        "ends in " +
        std::string(c.left) + " unless you press a key.\x1b[0;37m\r\nab";
    EXPECT_EQ(Visible(after), Visible(warned));
    EXPECT_EQ(Visible(at_limit), Visible(warned));  // once a stretch
  }
}

// A key counts the limit from then on; the next stretch of idleness gets
// its own warning.
TEST(TerminalIoTest, EachKeyStartsTheInactivityLimitAgain) {
  FakeClockLine line;
  TerminalIo::Options o;
  o.idle = 300s;
  TerminalIo io(line.board_end(), line.board_end(), o);
  line.TypeAt(100s, "a");  // before the warning (due at 240 s)
  line.TypeAt(350s, "b");  // after the second stretch's warning at 340 s
  const std::string& at_339 = line.ScreenAt(339s);
  const std::string& at_341 = line.ScreenAt(341s);
  const std::string& at_589 = line.ScreenAt(589s);
  const std::string& at_591 = line.ScreenAt(591s);
  EXPECT_THROW(io.ReadField(10, kModeAny), CallerGone);
  EXPECT_GE(line.Elapsed(), 650s);
  EXPECT_LE(line.Elapsed(), 650s + kStep);
  EXPECT_EQ(Warnings(at_339), 0u) << Visible(at_339);
  EXPECT_EQ(Warnings(at_341), 1u) << Visible(at_341);
  EXPECT_EQ(Warnings(at_589), 1u) << Visible(at_589);
  EXPECT_EQ(Warnings(at_591), 2u) << Visible(at_591);
  EXPECT_NE(at_591.find("ends in 60 seconds"), std::string::npos);
}

// While the board is busy (a lock wait asks GoneWhileWaiting), keys the
// caller types count as the caller being there; the telnet client's own
// commands do not.
TEST(TerminalIoTest, OnlyTheCallersKeysHoldOffTheLimitWhileTheBoardIsBusy) {
  const struct {
    bool telnet;
    std::string typed;
    const char* at_350s;  // GoneWhileWaiting then
  } cases[] = {
      {false, "x", ""},
      {true, "\xFF\xF1",
       "inactivity limit reached (300 seconds without input)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.telnet ? "telnet NOP" : "a key");
    FakeClockLine line;
    TerminalIo::Options o;
    o.idle = 300s;
    o.telnet = c.telnet;
    TerminalIo io(line.board_end(), line.board_end(), o);
    line.Type("a\r");
    EXPECT_EQ(io.ReadField(5, kModeAny), "a");  // the caller was there
    line.env().Advance(200s);
    line.Type(c.typed);
    EXPECT_EQ(io.GoneWhileWaiting(), "");
    line.env().Advance(150s);
    EXPECT_EQ(io.GoneWhileWaiting(), c.at_350s);
    line.env().Advance(150s);
    EXPECT_EQ(io.GoneWhileWaiting(),
              "inactivity limit reached (300 seconds without input)");
  }
}

// The call's time limit ends it however busily the caller types.
TEST(TerminalIoTest, TheTimeLimitEndsACallThatKeepsTyping) {
  FakeClockLine line;
  TerminalIo::Options o;
  o.idle = 120s;
  o.time_limit = 5min;
  TerminalIo io(line.board_end(), line.board_end(), o);
  for (auto t = 50s; t < 400s; t += 50s) line.TypeAt(t, "x");
  std::string reason;
  try {
    io.ReadField(20, kModeAny);
    ADD_FAILURE() << "the field returned";
  } catch (const CallerGone& gone) {
    reason = gone.reason;
  }
  EXPECT_EQ(reason, "time limit reached (5 minutes)");
  EXPECT_GE(line.Elapsed(), 5min);
  EXPECT_LE(line.Elapsed(), 5min + kStep);
  EXPECT_EQ(Warnings(line.Screen()), 0u);
}

// The terminal has the report wait (1.5 s) to send both cursor reports;
// without them by then the caller is asked, and reports that come later
// are no keys.
TEST(TerminalIoTest, TheCodePageReportsAreAwaitedOnlyForTheReportWait) {
  const struct {
    const char* what;
    milliseconds reports_at;
    bool asked;
  } cases[] = {
      {"in time", 1400ms, false},
      {"late", 1600ms, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClockLine line;
    TerminalIo::Options o;
    o.idle = 300s;
    o.detect_code_page = true;
    EXPECT_EQ(o.report_wait, 1500ms);
    TerminalIo io(line.board_end(), line.board_end(), o);
    // Columns 1 and 3: the test character took two, code page 437.
    line.TypeAt(c.reports_at, "\x1b[5;1R\x1b[5;3R");
    line.TypeAt(5s, "2\r");
    const std::string& before = line.ScreenAt(1500ms - kStep);
    const std::string& after = line.ScreenAt(1500ms + kStep);
    io.Write("x");
    io.Flush();
    const std::string question(CodePageQuestion());
    EXPECT_EQ(before.find(question), std::string::npos);
    EXPECT_EQ(after.find(question) != std::string::npos, c.asked)
        << Visible(after);
    EXPECT_EQ(line.Elapsed(), c.asked ? 5000ms : c.reports_at);
    if (c.asked) {
      // The late reports were not typed into the field.
      line.Type("ok\r");
      EXPECT_EQ(io.ReadField(20, kModeAny), "ok");
    }
  }
}

// Only keys a field takes keep a caller on line: a terminal (or a program
// posing as a caller) that sends bytes without end but no key is let go at
// the inactivity limit, while a caller typing does stay.
TEST(TerminalIoTest, OnlyKeysKeepTheCallerOnLine) {
  const struct {
    const char* what;
    std::string sent;  // over and over, every 50 ms
    bool keeps;
  } cases[] = {
      {"NUL bytes", std::string(8, '\0'), false},
      {"cursor reports", "\x1b[1;1R", false},
      {"up and down, function keys", "\x1b[A\x1b[B\x1b[15~\x1bOP", false},
      {"an OSC string", "\x1b]0;title\x07", false},
      {"other control bytes", "\x01\x02\x1c", false},
      {"a letter and a backspace", "a\x7f", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    TerminalIo::Options o;
    o.idle = std::chrono::milliseconds(600);
    TerminalIo io(pty.slave(), pty.slave(), o);
    // Sends until the field gives up, at most 4 s: far past the limit.
    std::atomic<bool> gone{false};
    const auto start = std::chrono::steady_clock::now();
    const auto sending_for = std::chrono::milliseconds(4000);
    std::thread sender([&] {
      while (!gone && std::chrono::steady_clock::now() - start < sending_for) {
        pty.Type(c.sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    std::string reason;
    try {
      io.ReadField(10, kModeAny);
    } catch (const CallerGone& g) {
      reason = g.reason;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    gone = true;
    sender.join();
    EXPECT_EQ(reason, "inactivity limit reached (600 ms without input)");
    if (c.keeps) {
      EXPECT_GE(took, sending_for);
    } else {
      EXPECT_LT(took, sending_for);
    }
  }
}

TEST(TerminalIoTest, FieldsAreEditedAndModesApplied) {
  Pty pty;
  TerminalIo io(pty.slave(), pty.slave(), Utf8());
  pty.Type("helo\x1b[Dl\x1b[F!\r");
  EXPECT_EQ(io.ReadField(25, kModeAny), "hello!");
  pty.Type(
      "stra\xC3\x9F"
      "e \xE2\x82\xAC\x1b[3~x\r");
  EXPECT_EQ(io.ReadField(25, kModeCapitalise),
            "Stra\xE1"
            "e X");
  pty.Type("12ab34567\r");
  EXPECT_EQ(io.ReadField(4, kModeDigits), "1234");
  pty.Type("\r");
  EXPECT_EQ(io.ReadField(25, kModeAny), "");
  const std::string screen = pty.ReadUntil("\r\n\r\n");
  // The echo carries the beeps for the euro sign and the refused letters.
  EXPECT_NE(screen.find("\a"), std::string::npos);
  EXPECT_EQ(screen.find("\xE2\x82\xAC"), std::string::npos);
}

TEST(TerminalIoTest, APasteIntoAFullFieldBeepsOnce) {
  int s[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  {
    TerminalIo io(s[0], s[0], Utf8());
    const std::string paste = "abc" + std::string(1000, 'x') + "\r";
    ASSERT_EQ(::write(s[1], paste.data(), paste.size()),
              static_cast<ssize_t>(paste.size()));
    EXPECT_EQ(io.ReadField(3, kModeAny), "abc");
  }
  ::shutdown(s[0], SHUT_WR);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = ::read(s[1], buf, sizeof buf)) > 0) got.append(buf, n);
  EXPECT_EQ(Visible(got), Visible("abc\a\r\n\x1b[0m"));
  ::close(s[0]);
  ::close(s[1]);
}

TEST(TerminalIoTest, YesNoTakesOneKey) {
  struct Case {
    std::string keys;
    bool default_yes;
    bool yes;
    std::string shown;
  } cases[] = {
      // The choices after the question, the default in capitals; one blank
      // between them, whether the question ends with one or not.
      {"y", false, true, "Go? [y/N] Yes\r\n"},
      {"N", true, false, "Go? \x1b[0;1;36m[Y/n] No\r\n"},
      {"\r", true, true, "Go? \x1b[0;1;36m[Y/n] Yes\r\n"},
      {"\r", false, false, "Go? \x1b[0;1;36m[y/N] No\r\n"},
      {"x\x1b[A\r", true, true,
       "Go? \x1b[0;1;36m[Y/n] \aYes\r\n"},  // up arrow: no beep, no key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.keys));
    Pty pty;
    TerminalIo io(pty.slave(), pty.slave(), Utf8());
    pty.Type(c.keys);
    // A colour code after the blank shows nothing.
    io.Write(c.keys == "y" ? "Go?" : "Go? \x06");
    EXPECT_EQ(io.AskYesNo(c.default_yes), c.yes);
    io.Flush();
    EXPECT_EQ(Visible(pty.ReadUntil(c.shown)), Visible(c.shown));
  }
}

TEST(TerminalIoTest, EnterTypedWithTheLetterDoesNotAnswerTheNextField) {
  Pty pty;
  TerminalIo io(pty.slave(), pty.slave(), Utf8());
  pty.Type("y\rabc\r");
  EXPECT_TRUE(io.AskYesNo(false));
  EXPECT_EQ(io.ReadField(25, kModeAny), "abc");
}

TEST(TerminalIoTest, WaitForEnterSwallowsOtherKeys) {
  Pty pty;
  TerminalIo io(pty.slave(), pty.slave(), Utf8());
  pty.Type("xy\x1b[Dq\rnext\r");
  io.Write("before\tafter");
  EXPECT_EQ(io.ReadField(25, kModeAny), "next");
  io.Flush();  // the field's line end waits for what follows it
  EXPECT_NE(pty.ReadUntil("after").find("beforeafter"), std::string::npos);
}

TEST(TerminalIoTest, CallerGoneWithAReason) {
  struct Case {
    const char* name;
    std::string reason;
  } cases[] = {
      {"hang-up", "caller hung up"},
      {"idle", "inactivity limit reached (50 ms without input)"},
      {"signal", "session ended by SIGTERM"},
      {"time", "time limit reached (1 minute)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits run on the fake clock; the signal comes in real time.
    platform::MemoryEnv env;
    std::optional<platform::ScopedEnv> fake_clock;
    if (c.name == std::string("idle") || c.name == std::string("time"))
      fake_clock.emplace(env);
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    TerminalIo::Options o = Utf8();
    if (c.name == std::string("idle")) o.idle = std::chrono::milliseconds(50);
    if (c.name == std::string("time")) {
      o.idle = 2min;
      o.time_limit = 1min;
    }
    std::string reason;
    {
      TerminalIo io(pty.slave(), pty.slave(), o);
      pty.Type("ab");
      std::thread sender;
      if (c.name == std::string("hang-up")) pty.HangUp();
      if (c.name == std::string("signal")) {
        // Comes while the field waits for the next key (or just before).
        sender = std::thread([] { ::kill(::getpid(), SIGTERM); });
      }
      try {
        io.ReadField(25, kModeAny);
        ADD_FAILURE() << "the field returned";
      } catch (const CallerGone& gone) {
        reason = gone.reason;
      }
      if (sender.joinable()) sender.join();
    }
    EXPECT_EQ(reason, c.reason);
    if (fake_clock) {
      const milliseconds limit = c.name == std::string("idle") ? 50ms : 60s;
      EXPECT_GE(env.Elapsed(), limit);
      EXPECT_LE(env.Elapsed(), limit + kStep);
    }
    termios after{};
    if (::tcgetattr(pty.slave(), &after) == 0) {
      EXPECT_EQ(after.c_lflag, before.c_lflag);
    }
  }
}

TEST(TerminalIoTest, SpeaksTelnet) {
  int s[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  TerminalIo::Options o = Utf8();
  o.telnet = true;
  o.cp437 = true;
  {
    TerminalIo io(s[0], s[0], o);
    const std::string peer =
        "\xFF\xFD\x01\xFF\xFB\x03\xFF\xFB\x18"  // DO ECHO, WILL SGA, WILL TTYPE
        "ab\xFF\xFA\x18\x00xterm\xFF\xF0"
        "c\r"s;
    ASSERT_EQ(::write(s[1], peer.data(), peer.size()),
              static_cast<ssize_t>(peer.size()));
    EXPECT_EQ(io.ReadField(25, kModeAny), "abc");
    io.Write("\xFF\n");
    io.Flush();
  }
  ::shutdown(s[0], SHUT_WR);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = ::read(s[1], buf, sizeof buf)) > 0) got.append(buf, n);
  const std::string want =
      "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F"  // greeting
      "\xFF\xFE\x18"                                      // DONT TTYPE
      "abc\r\n\xFF\xFF\r\n\x1b[0m";
  EXPECT_EQ(Visible(got), Visible(want));
  ::close(s[0]);
  ::close(s[1]);
}

}  // namespace
}  // namespace nuvarion::board
