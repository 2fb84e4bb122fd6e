// Line input: answers cleaned under their mode, raw mode on pipes.
#include "board/terminal/line_io.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/fake_clock_env.h"
#include "tests/support/pty.h"

namespace nuvarion::board {
namespace {

TEST(CleanAnswer, OnlyPrintableCodePage437TextUnderTheMode) {
  struct Case {
    const char* typed;
    int max;
    int mode;
    const char* answer;
  } cases[] = {
      {"hello world", 25, kModeAny, "hello world"},
      {"hello world", 5, kModeAny, "hello"},
      {"new york", 25, kModeUpper, "NEW YORK"},
      {"jEAN-luc pICARD", 25, kModeCapitalise, "Jean-Luc Picard"},
      {"12ab34", 25, kModeDigits, "1234"},
      {"+49 (0)30/123-45x", 25, kModePhone, "+49 (0)30/123-45"},
      {"a\x01"
       "b\x7F"
       "c\td",
       25, kModeAny, "acd"},  // DEL is Backspace
      {"\x1b[31mred\x1b[0m", 25, kModeAny, "red"},
      {"stra\xC3\x9F"
       "e",
       25, kModeAny,
       "stra\xE1"
       "e"},                                     // ß -> 0xE1
      {"\xE2\x94\x80", 25, kModeAny, "\xC4"},    // ─ -> 0xC4
      {"\xF0\x9F\x98\x80!", 25, kModeAny, "!"},  // emoji: no form
      {"\xC3(bad", 25, kModeAny, "(bad"},        // invalid UTF-8
      {"%n%s", 25, kModeAny, "%n%s"},
      {"abc", 0, kModeAny, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanAnswer(c.typed, c.max, c.mode), c.answer) << c.typed;
  }
}

TEST(LineIo, RawModeEchoesNothingAndEndOfInputIsAHangUp) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const std::string script = "first\r\n\ny\n";
  ASSERT_EQ(::write(in[1], script.data(), script.size()),
            static_cast<ssize_t>(script.size()));
  ::close(in[1]);
  LineIo io(in[0], out[1], LineIo::Options{true, false, 0});
  io.Write("\x07Q : \x06");
  EXPECT_EQ(io.ReadField(25, 0), "first");
  io.Write(
      "wait\x09"
      "done");  // the empty line answers the wait
  EXPECT_TRUE(io.AskYesNo(false));
  EXPECT_THROW(io.ReadField(25, 0), CallerGone);
  ::close(out[1]);
  char buf[256];
  ssize_t n = ::read(out[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
            "\x07Q : \x06wait\x09"
            "done");
  ::close(in[0]);
  ::close(out[0]);
}

// --raw on a terminal: the terminal echoes what is typed itself, except
// while a password is read.
TEST(LineIo, APasswordOnATerminalIsNotEchoed) {
  testing::Pty pty;
  LineIo io(pty.slave(), pty.slave(), LineIo::Options{true, false, 0});
  auto echo_on = [&] {
    termios t{};
    return ::tcgetattr(pty.slave(), &t) == 0 && (t.c_lflag & ECHO) != 0;
  };
  ASSERT_TRUE(echo_on());
  // Typed once the terminal's echo is off, as a caller types after the prompt.
  std::thread caller([&] {
    for (int i = 0; i < 500 && echo_on(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pty.Type("Hidden-77\r");
  });
  EXPECT_EQ(io.ReadSecret(40), "Hidden-77");
  caller.join();
  EXPECT_TRUE(echo_on());
  pty.Type("shown\r");
  EXPECT_EQ(io.ReadField(25, 0), "shown");
  const std::string screen = pty.ReadUntil("shown");
  EXPECT_NE(screen.find("shown"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Hidden"), std::string::npos) << screen;
}

// The inactivity limit of a line counts from the last input, on the fake
// clock (real pipes: the fake's Poll looks at them for real): a line in
// time is read, a silence of the whole limit ends the session, and so does
// one noticed while the board waits for something else.
TEST(LineIo, TheInactivityLimitCountsFromTheLastInput) {
  using namespace std::chrono_literals;
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  platform::FakeClockEnv env;
  platform::ScopedEnv scoped(env);
  platform::MemoryEnv& clock = env.clock();
  auto type_at = [&](std::chrono::seconds t, std::string line) {
    clock.At(t, [&in, line] {
      ASSERT_EQ(::write(in[1], line.data(), line.size()),
                static_cast<ssize_t>(line.size()));
    });
  };
  {
    LineIo io(in[0], out[1], LineIo::Options{true, false, 300});
    type_at(299s, "first\n");
    EXPECT_EQ(io.ReadField(25, kModeAny), "first");
    EXPECT_EQ(clock.Elapsed(), 299s);
    type_at(598s, "second");  // the line's end comes later
    type_at(897s, "!\n");
    EXPECT_EQ(io.ReadField(25, kModeAny), "second!");
    EXPECT_EQ(clock.Elapsed(), 897s);
    clock.Advance(299s);
    EXPECT_EQ(io.GoneWhileWaiting(), "");
    clock.Advance(1s);
    EXPECT_EQ(io.GoneWhileWaiting(), "inactivity limit reached");
    try {
      io.ReadField(25, kModeAny);
      ADD_FAILURE() << "the field returned";
    } catch (const CallerGone& gone) {
      EXPECT_EQ(gone.reason, "inactivity limit reached");
    }
    EXPECT_GE(clock.Elapsed(), 1497s);
    EXPECT_LE(clock.Elapsed(), 1497s + 10ms);
  }
  for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}

}  // namespace
}  // namespace nuvarion::board
