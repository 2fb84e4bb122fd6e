// Each caller gets the code page of their own terminal from the same
// service: the board asks the terminal where the cursor is before and after
// a two-byte character, and asks the caller when the terminal does not say.
// Callers: a real terminal (tmux), and telnet_caller.py, a client written
// apart from the board that answers cursor requests as a UTF-8 or a code
// page 437 terminal would, or not at all.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"
#include "tests/support/board_fixture.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

const std::string kCaller =
    std::string(NUVARION_SOURCE_DIR) + "/tests/terminal/telnet_caller.py";

// The first question, with letters that differ between the code pages;
// the board.ini of the sysop is UTF-8.
constexpr char kQuestion[] = "Ihr Name (\xC3\x84 \xC3\x96 \xC3\x9C)";

// What the board sends to measure, and its question when nothing answers.
constexpr char kProbe[] = "\x1b[6n\xC3\xA4\x1b[6n";
constexpr char kAsked[] = "Type 1 or 2: ";

// The start screen's frame, the version in the header and the question,
// as each kind of terminal needs them.
const std::vector<std::string> kDrawnUtf8 = {"\xE2\x95\x94\xE2\x95\x90",
                                             "2.20\xC3\x9F"
                                             "1",
                                             "(\xC3\x84 \xC3\x96 \xC3\x9C) : "};
const std::vector<std::string> kDrawnCp437 = {"\xC9\xCD",
                                              "2.20\xE1"
                                              "1",
                                              "(\x8E \x99 \x9A) : "};

struct TelnetCase {
  const char* what;
  const char* cursor;  // how the client answers ESC [6n: utf8, cp437, none
  const char* flag;    // given to nuvarion run; "" for none
  std::vector<std::string> steps;
  bool cp437;  // drawn for code page 437
  bool probed, asked;
  std::vector<std::string> also_shown;
};

const TelnetCase kTelnetCases[] = {
    {"a UTF-8 terminal",
     "utf8",
     "",
     {"expect:continue...", "type:\r", "expect:) : "},
     false,
     true,
     false,
     {}},
    {"a code page 437 terminal",
     "cp437",
     "",
     {"expect:continue...", "type:\r", "expect:) : "},
     true,
     true,
     false,
     {}},
    {"no reports, the caller picks line 2",
     "none",
     "",
     {"expect:Type 1 or 2: ", "type:2", "expect:continue...", "type:\r",
      "expect:) : "},
     true,
     true,
     true,
     {"1)  \xC3\xA4 \xC3\xB6 \xC3\xBC\r\n", "2)  \x84 \x94 \x81\r\n"}},
    {"no reports, a wrong key, then line 1",
     "none",
     "",
     {"expect:Type 1 or 2: ", "type:x", "expect:\a", "type:1\r\n",
      "expect:continue...", "type:\r", "expect:) : "},
     false,
     true,
     true,
     {}},
    {"--cp437 asks nothing",
     "none",
     "--cp437",
     {"expect:continue...", "type:\r", "expect:) : "},
     true,
     false,
     false,
     {}},
    {"--utf8 asks nothing",
     "none",
     "--utf8",
     {"expect:continue...", "type:\r", "expect:) : "},
     false,
     false,
     false,
     {}},
    // Typed before the reports came: kept, and taken in the code page found
    // (the Enter first passes the opening screen).
    {"a code page 437 caller types ahead",
     "cp437",
     "",
     {"type:\rj\x81rgen\r", "expect:J\x81rgen\r\n"},
     true,
     true,
     false,
     {}},
    // Typed before the question was on the screen: not its answer, and not
    // the first field's either.
    {"keys typed before the question are dropped",
     "none",
     "",
     {"type:x\r", "expect:Type 1 or 2: ", "type:1", "expect:continue...",
      "type:\r", "expect:) : ", "type:eve\r", "expect:\r\n"},
     false,
     true,
     true,
     {") : \x1b[0;1;36mEve\r\n"}},
};

std::vector<std::string> SocatServing(int port, const std::string& args) {
  return {FindProgram("socat"), "-t", "5",
          "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
          "EXEC:" + NuvarionBinary() + " " + args};
}

bool Has(const std::string& out, const std::string& bytes) {
  return out.find(bytes) != std::string::npos;
}

TEST(CodePage, EachTelnetCallerGetsTheirTerminalsCodePage) {
  NUVARION_NEED_PROGRAMS("socat", "python3");
  for (const TelnetCase& c : kTelnetCases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    SetIniKey(board, "NUVARION.INI", "question1", kQuestion);
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const Daemon server(
        SocatServing(port, std::string("run --telnet --user Eve --node 1 ") +
                               c.flag + " --board " + board.dir()),
        board.dir() + "socat.log");
    ASSERT_TRUE(server.ListeningOn(port));
    std::vector<std::string> argv = {
        FindProgram("python3"), kCaller, "--cursor", c.cursor,
        std::to_string(port),   "talk"};
    argv.insert(argv.end(), c.steps.begin(), c.steps.end());
    const ProcessResult caller = RunProcess(argv, "");
    const std::string& out = caller.out;
    ASSERT_EQ(caller.exit_code, 0) << caller.err << Visible(out);
    EXPECT_EQ(Has(out, kProbe), c.probed) << Visible(out);
    EXPECT_EQ(Has(out, kAsked), c.asked) << Visible(out);
    for (const std::string& s : c.cp437 ? kDrawnCp437 : kDrawnUtf8)
      EXPECT_TRUE(Has(out, s)) << Visible(s) << " not in " << Visible(out);
    for (const std::string& s : c.cp437 ? kDrawnUtf8 : kDrawnCp437)
      EXPECT_FALSE(Has(out, s)) << Visible(s) << " in " << Visible(out);
    for (const std::string& s : c.also_shown)
      EXPECT_TRUE(Has(out, s)) << Visible(s) << " not in " << Visible(out);
  }
}

// tmux answers cursor requests as the UTF-8 terminal it is: no question,
// the letters right, and the test character gone from the screen.
TEST(CodePage, TmuxIsFoundToShowUtf8) {
  NUVARION_NEED_PROGRAMS("tmux");
  TestBoard board;
  SetIniKey(board, "NUVARION.INI", "question1", kQuestion);
  std::string command = "'";  // appended: g++ 12 -O3 warns falsely on "'" + …
  command += NuvarionBinary();
  command += "' run --board '";
  command += board.dir();
  command += "' --user Eve --node 1";
  const TmuxPane pane(command);
  PassScreen(pane, "Welcome, new caller!");
  ASSERT_TRUE(pane.WaitFor(std::string(kQuestion) + " : "));
  const std::string screen = pane.Capture();
  EXPECT_FALSE(Has(screen, "Type 1 or 2")) << screen;
  EXPECT_FALSE(Has(screen, "\xC3\xA4")) << screen;  // the test character
  EXPECT_TRUE(Has(screen, "\xE2\x95\x94\xE2\x95\x90")) << screen;
  pane.Type("j\xC3\xBCrgen");
  pane.Keys({"Enter"});
  EXPECT_TRUE(pane.WaitFor(std::string(kQuestion) + " : J\xC3\xBCrgen\n"));
}

}  // namespace
}  // namespace nuvarion::testing
