#include "board/terminal/terminal_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "board/terminal/caller_io.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using namespace std::string_literals;
using testing::Pty;
using testing::Visible;

// An inactivity limit on every test's line, so that a fault shows as a
// failure instead of a test that waits for ever.
TerminalIo::Options Utf8() {
  TerminalIo::Options o;
  o.idle = std::chrono::seconds(20);
  return o;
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

// Nothing typed: one warning line at four fifths of a short limit, with
// the field's text shown again under it, before the line is dropped.
TEST(TerminalIoTest, IdleCallerIsWarnedBeforeTheLineIsDropped) {
  Pty pty;
  TerminalIo::Options o;
  o.idle = std::chrono::milliseconds(1500);
  TerminalIo io(pty.slave(), pty.slave(), o);
  pty.Type("ab");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(io.ReadField(10, kModeAny), CallerGone);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1500));
  const std::string want =
      "ab\r\n\a\x1b[0;1;31mYou have typed nothing for a while: this call ends "
      "in 1 "
      "second unless you press a key.\x1b[0;37m\r\nab";
  EXPECT_EQ(Visible(pty.ReadUntil(want)), Visible(want));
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
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    TerminalIo::Options o = Utf8();
    if (c.name == std::string("idle")) o.idle = std::chrono::milliseconds(50);
    if (c.name == std::string("time"))
      o.time_limit = std::chrono::milliseconds(50);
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
