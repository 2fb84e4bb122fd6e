#include "board/terminal/telnet.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::Visible;

std::string Cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(telnet::kIac), static_cast<char>(verb),
          static_cast<char>(option)};
}
const std::string kIac(1, '\xFF');

TEST(TelnetTest, GreetingOffersEchoAndSuppressGoAhead) {
  TelnetDecoder d;
  EXPECT_EQ(Visible(d.Greeting()),
            Visible(Cmd(telnet::kWill, 1) + Cmd(telnet::kWill, 3) +
                    Cmd(telnet::kDo, 3) + Cmd(telnet::kDo, 31)));
}

// RFC 1073: IAC SB NAWS width(2) height(2) IAC SE, high byte first, a 255
// inside doubled.
TEST(TelnetTest, WindowSizeComesFromNaws) {
  struct Case {
    std::string in;
    int rows;
  } cases[] = {
      {std::string("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x30\xFF\xF0", 12), 48},
      {std::string("\xFF\xFA\x1F\x00\x50\x01\x00\xFF\xF0", 9), 256},
      {std::string("\xFF\xFA\x1F\x00\x50\x00\xFF\xFF\xFF\xF0", 10), 255},
      // Too short or too long: not a window size.
      {std::string("\xFF\xFA\x1F\x00\x50\x00\xFF\xF0", 8), 0},
      {std::string("\xFF\xFA\x1F\x00\x50\x00\x30\x00\xFF\xF0", 10), 0},
      // Another option's subnegotiation.
      {std::string("\xFF\xFA\x18\x00\x50\x00\x30\xFF\xF0", 9), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.in));
    TelnetDecoder d;
    d.Greeting();
    std::string data, reply;
    d.Feed(c.in + "x", data, reply);
    EXPECT_EQ(d.window_rows(), c.rows);
    EXPECT_EQ(data, "x");
    EXPECT_EQ(reply, "");
  }
}

TEST(TelnetTest, DecodesDataAndAnswersNegotiation) {
  using namespace telnet;
  struct Case {
    std::string in;
    std::string data;
    std::string reply;
  } cases[] = {
      {"hello", "hello", ""},
      {kIac + kIac, "\xFF", ""},
      {"a" + kIac + kIac + "b",
       "a\xFF"
       "b",
       ""},
      {"\r\n", "\r", ""},
      {std::string("\r\0", 2), "\r", ""},
      {"\r\r\n", "\r\r", ""},
      {"\rx", "\rx", ""},
      {std::string("\n\0", 2), std::string("\n\0", 2), ""},
      // Our own offers agreed to: no answer, no loop.
      {Cmd(kDo, kOptEcho) + Cmd(kDo, kOptSga) + Cmd(kWill, kOptSga), "", ""},
      // Refused offers are accepted silently.
      {Cmd(kDont, kOptEcho) + Cmd(kWont, kOptSga), "", ""},
      // Anything else is refused, once per request.
      {Cmd(kWill, 24) + Cmd(kWill, 34) + Cmd(kDo, 5), "",
       Cmd(kDont, 24) + Cmd(kDont, 34) + Cmd(kWont, 5)},
      {Cmd(kWont, 24) + Cmd(kDont, 5), "", ""},
      // Binary transmission the client asks for is agreed to, either way.
      {Cmd(kDo, 0) + Cmd(kWill, 0), "", Cmd(kWill, 0) + Cmd(kDo, 0)},
      {Cmd(kWill, kOptEcho), "", Cmd(kDont, kOptEcho)},
      // Subnegotiation vanishes whole, an IAC IAC inside it included.
      {"a" + kIac +
           "\xFA\x18\x00"
           "xterm" +
           kIac + kIac + kIac +
           "\xF0"
           "b",
       "ab", ""},
      // Commands (NOP, AYT, IP, GA, a stray SE, an unknown byte) vanish.
      {"a" + kIac + "\xF1" + kIac + "\xF6" + kIac + "\xF4" + kIac + "\xF9" +
           kIac + "\xF0" + kIac +
           "\x41"
           "b",
       "ab", ""},
      // CR, then a command, then LF: still one Enter.
      {"\r" + kIac + "\xF1\n", "\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.in));
    TelnetDecoder d;
    d.Greeting();
    std::string data, reply;
    d.Feed(c.in, data, reply);
    EXPECT_EQ(Visible(data), Visible(c.data));
    EXPECT_EQ(Visible(reply), Visible(c.reply));
  }
}

TEST(TelnetTest, ByteAtATimeGivesTheSameAsAllAtOnce) {
  const std::string in = "ab\r\n" + Cmd(telnet::kWill, 24) + kIac +
                         "\xFA\x18\x01" + kIac +
                         "\xF0"
                         "c" +
                         kIac + kIac + std::string("\r\0d", 3);
  TelnetDecoder whole, split;
  std::string data1, reply1, data2, reply2;
  whole.Feed(in, data1, reply1);
  for (char c : in) split.Feed(std::string_view(&c, 1), data2, reply2);
  EXPECT_EQ(Visible(data1), Visible("ab\rc\xFF\rd"));
  EXPECT_EQ(data1, data2);
  EXPECT_EQ(reply1, reply2);
}

TEST(TelnetTest, OptionStateFollowsTheOtherSide) {
  using namespace telnet;
  TelnetDecoder d;
  d.Greeting();
  std::string data, reply;
  d.Feed(Cmd(kDo, kOptEcho) + Cmd(kWill, kOptSga), data, reply);
  EXPECT_TRUE(d.local_enabled(kOptEcho));
  EXPECT_TRUE(d.remote_enabled(kOptSga));
  // Turned off later: acknowledged once, and a repeat is not answered.
  d.Feed(Cmd(kDont, kOptEcho) + Cmd(kDont, kOptEcho), data, reply);
  EXPECT_FALSE(d.local_enabled(kOptEcho));
  EXPECT_EQ(Visible(reply), Visible(Cmd(kWont, kOptEcho)));
}

TEST(TelnetTest, EscapesOutput) {
  EXPECT_EQ(Visible(TelnetEscape("a\xFF"
                                 "b")),
            Visible("a\xFF\xFF"
                    "b"));
  EXPECT_EQ(Visible(TelnetEscape("a\r\nb\rc\r")),
            Visible(std::string("a\r\nb\r\0c\r\0", 9)));
  // In binary mode only IAC is doubled.
  EXPECT_EQ(Visible(TelnetEscape("a\r\nb\rc\r\xFF", true)),
            Visible("a\r\nb\rc\r\xFF\xFF"));
}

// A transfer asks for binary both ways, takes every byte the client sends
// as data while it is on, and turns off afterwards what it turned on.
TEST(TelnetTest, BinaryForATransferAndBack) {
  using namespace telnet;
  const std::string lone_cr("\r\0", 2);
  TelnetDecoder d;
  d.Greeting();
  std::string data, reply;
  d.Feed(Cmd(kDo, kOptEcho) + Cmd(kDo, kOptSga) + Cmd(kWill, kOptSga), data,
         reply);
  d.set_keep_line_ends(true);
  EXPECT_EQ(Visible(d.StartBinary()), Visible(Cmd(kWill, 0) + Cmd(kDo, 0)));
  EXPECT_TRUE(d.binary_pending());
  d.Feed(Cmd(kDo, 0), data, reply);
  EXPECT_TRUE(d.binary_pending());
  d.Feed(Cmd(kWill, 0), data, reply);
  EXPECT_FALSE(d.binary_pending());
  EXPECT_TRUE(d.local_enabled(kOptBinary) && d.remote_enabled(kOptBinary));
  d.Feed(lone_cr + "\r\n" + kIac + kIac, data, reply);
  EXPECT_EQ(Visible(data), Visible(lone_cr + "\r\n\xFF"));
  EXPECT_EQ(reply, "");

  d.set_keep_line_ends(false);
  EXPECT_EQ(Visible(d.EndBinary()), Visible(Cmd(kWont, 0) + Cmd(kDont, 0)));
  EXPECT_FALSE(d.local_enabled(kOptBinary) || d.remote_enabled(kOptBinary));
  data.clear();
  d.Feed(Cmd(kDont, 0) + Cmd(kWont, 0) + lone_cr, data, reply);
  EXPECT_EQ(reply, "");  // answers, not requests
  EXPECT_EQ(Visible(data), Visible("\r"));
  EXPECT_FALSE(d.binary_pending());
}

TEST(TelnetTest, BinaryRefusedOrAlreadyOnIsLeftAsItIs) {
  using namespace telnet;
  std::string data, reply;
  TelnetDecoder refused;
  refused.StartBinary();
  refused.Feed(Cmd(kDont, 0) + Cmd(kWont, 0), data, reply);
  EXPECT_FALSE(refused.binary_pending());
  EXPECT_FALSE(refused.local_enabled(kOptBinary) ||
               refused.remote_enabled(kOptBinary));
  EXPECT_EQ(refused.EndBinary(), "");
  EXPECT_EQ(reply, "");

  TelnetDecoder client_asked;
  client_asked.Feed(Cmd(kDo, 0) + Cmd(kWill, 0), data, reply);
  EXPECT_EQ(client_asked.StartBinary(), "");
  EXPECT_FALSE(client_asked.binary_pending());
  EXPECT_EQ(client_asked.EndBinary(), "");
  EXPECT_TRUE(client_asked.local_enabled(kOptBinary) &&
              client_asked.remote_enabled(kOptBinary));
}

}  // namespace
}  // namespace nuvarion::board
