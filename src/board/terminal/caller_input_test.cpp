// The same bytes typed into a field give the same answer however the caller
// is connected: a line read in line mode (a pipe), a local terminal (a pty
// in raw mode) and a telnet line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "board/terminal/caller_io.h"
#include "board/terminal/line_io.h"
#include "board/terminal/terminal_io.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using namespace std::string_literals;
using testing::Pty;
using testing::Visible;

// What a field is asked on each connection: the answer, or the yes/no.
struct Ask {
  int max_length = 25;
  int mode = kModeAny;
  bool yes_no = false;
  bool default_yes = false;
};

std::string Result(CallerIo& io, const Ask& ask) {
  if (ask.yes_no) return io.AskYesNo(ask.default_yes) ? "<yes>" : "<no>";
  return io.ReadField(ask.max_length, ask.mode);
}

std::string ByLine(const std::string& typed, const Ask& ask, bool cp437) {
  int in[2], out[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  const std::string line = typed + "\n";
  EXPECT_EQ(::write(in[1], line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  ::close(in[1]);
  std::string got;
  {
    LineIo io(in[0], out[1], LineIo::Options{true, cp437, 0});
    got = Result(io, ask);
  }
  ::close(in[0]);
  ::close(out[0]);
  ::close(out[1]);
  return got;
}

TerminalIo::Options Terminal(bool cp437, bool telnet) {
  TerminalIo::Options o;
  o.cp437 = cp437;
  o.telnet = telnet;
  o.idle = std::chrono::seconds(20);  // a fault fails instead of hanging
  return o;
}

std::string ByTerminal(const std::string& typed, const Ask& ask, bool cp437) {
  Pty pty;
  TerminalIo io(pty.slave(), pty.slave(), Terminal(cp437, false));
  pty.Type(typed + "\r");
  return Result(io, ask);
}

std::string ByTelnet(const std::string& typed, const Ask& ask, bool cp437) {
  int s[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  std::string wire;
  for (char c : typed) {
    wire += c;
    if (c == '\xFF') wire += c;  // IAC IAC is the byte 0xFF
  }
  wire += "\r\n";
  EXPECT_EQ(::write(s[1], wire.data(), wire.size()),
            static_cast<ssize_t>(wire.size()));
  std::string got;
  {
    TerminalIo io(s[0], s[0], Terminal(cp437, true));
    got = Result(io, ask);
  }
  ::close(s[0]);
  ::close(s[1]);
  return got;
}

TEST(CallerInput, SameBytesSameAnswerOnEveryConnection) {
  struct Case {
    std::string typed;
    Ask ask;
    std::string answer;
    bool cp437 = false;
  } cases[] = {
      {"hello world", {}, "hello world"},
      // Escape sequences go whole, whatever their form.
      {"\x1b"
       "a"
       "bc",
       {},
       "bc"},                                       // ESC and one byte
      {"\x1b[31mred\x1b[0m\x1b[2J", {}, "red"},     // CSI
      {"\x1bOPf\x1bO5R1", {}, "f1"},                // SS3
      {"usa\x1b]0;owned\x07!", {}, "usa!"},         // OSC to BEL
      {"\x1bP$q\x1b\\ok\x1b_apc\x1b\\", {}, "ok"},  // DCS, APC to ST
      {"\x1b(Bx\x1b#8", {}, "x"},                   // ESC, intermediate, final
      {"abc\x1b", {}, "abc"},                       // a lone ESC at the end
      {"abc\x1b[1;", {}, "abc"},                    // a CSI cut short
      {"abc\x1b]0;never ended", {}, "abc"},         // a string cut short
      {"\x1b\x1b[Cz", {}, "z"},
      // Control bytes are dropped; Backspace, Delete and the cursor keys edit.
      {"a\x01\x02\x07\x0c\t\x0b"
       "b"s +
           '\0' + "c",
       {},
       "abc"},
      {"abx\x7f"
       "c",
       {},
       "abc"},
      {"abx\x08"
       "c",
       {},
       "abc"},
      {"helo\x1b[Dl\x1b[F!", {}, "hello!"},
      {"xabc\x1b[H\x1b[3~", {}, "abc"},
      // UTF-8 becomes code page 437; what is not valid or has no form goes.
      {"stra\xC3\x9F"
       "e \xE2\x94\x80",
       {},
       "stra\xE1"
       "e \xC4"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\xA0"
       "1",
       {},
       "1"},                     // euro, emoji, NBSP
      {"\xC3(bad", {}, "(bad"},  // cut short
      {"\xC0\xAF"
       "a\xE0\x80\xAF"
       "b",
       {},
       "ab"},  // overlong
      {"\xED\xA0\x80"
       "c\xF4\x90\x80\x80"
       "d",
       {},
       "cd"},  // surrogate, > U+10FFFF
      {"\xC2\x9B"
       "2J",
       {},
       "2J"},                    // C1 CSI is no sequence
      {"ab\xE2\x82", {}, "ab"},  // cut short by the end
      {"Stra\xE1"
       "e\xC4\xFF",
       {},
       "Stra\xE1"
       "e\xC4",
       true},  // a CP437 terminal
      // The field's length and the input modes.
      {"hello world", {5}, "hello"},
      {"abcdef\x7f", {3}, "ab"},
      {"abc", {0}, ""},
      {"new york", {25, kModeUpper}, "NEW YORK"},
      {"jEAN-luc pICARD", {25, kModeCapitalise}, "Jean-Luc Picard"},
      {"ab cd\x1b[D\x1b[D\x7f", {25, kModeCapitalise}, "Abcd"},
      {"12ab34567", {4, kModeDigits}, "1234"},
      {"+49 (0)30/123-45x", {25, kModePhone}, "+49 (0)30/123-45"},
      {"%n%s", {}, "%n%s"},
      // Yes/no: the first Y or N decides, Enter alone takes the default.
      {"", {0, 0, true, true}, "<yes>"},
      {"", {0, 0, true, false}, "<no>"},
      {"x Y", {0, 0, true, false}, "<yes>"},
      {"\x1bn"
       "y",
       {0, 0, true, false},
       "<yes>"},
      {"\x1bOy", {0, 0, true, false}, "<no>"},
      {"\x1b[An", {0, 0, true, true}, "<no>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.typed));
    EXPECT_EQ(Visible(ByLine(c.typed, c.ask, c.cp437)), Visible(c.answer))
        << "line mode";
    EXPECT_EQ(Visible(ByTerminal(c.typed, c.ask, c.cp437)), Visible(c.answer))
        << "terminal";
    EXPECT_EQ(Visible(ByTelnet(c.typed, c.ask, c.cp437)), Visible(c.answer))
        << "telnet";
  }
}

}  // namespace
}  // namespace nuvarion::board
