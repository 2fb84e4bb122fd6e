// Downloads and Ctrl-C as callers meet them: the rules file received with
// lrzsz's rz behind a caller of the test's own (zmodem_caller.py, written
// apart from the board) on telnet through the README's socat recipe and on
// ssh through its sshd recipe; a terminal without ZMODEM (tmux) that never
// answers; Ctrl-C typed on ssh, on telnet and on the local console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/ssh_server.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kCaller =
    std::string(NUVARION_SOURCE_DIR) + "/tests/terminal/zmodem_caller.py";
const std::string kSending =
    "Sending RULES.TXT with ZMODEM: start your ZMODEM download now; press "
    "Ctrl-X "
    "five times to cancel.";

// 200 KB holding every byte value, the bytes telnet gives a meaning (IAC,
// CR, LF, NUL) in every order, and the ones ZMODEM escapes.
std::string RulesBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string hard("\xFF\xFF\r\n\r\0\r\xFF\n\r\r\0\0\xFF\x18\x11\x13",
                         17);
  std::mt19937 random(14);
  while (bytes.size() < 200 * 1024) {
    bytes +=
        random() % 4 == 0 ? hard : std::string(1, static_cast<char>(random()));
  }
  return bytes;
}

// A JSON string of Latin-1 text: every byte as \u00XX, so nothing needs
// quoting rules.
std::string Json(const std::string& text) {
  std::string out = "\"";
  char buf[8];
  for (unsigned char c : text) {
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    out += buf;
  }
  return out + "\"";
}

struct Steps {
  std::string enter;  // what the caller's Enter key sends
  std::string json = "[";
  void Wait(const std::string& text) { Add("wait", text); }
  void Type(const std::string& text) { Add("type", text); }
  void Raw(const std::string& text) { Add("raw", text); }
  void Add(const char* what, const std::string& text) {
    json += std::string(json.size() > 1 ? "," : "") + "{\"" + what +
            "\":" + Json(text) + "}";
  }
  std::string Done() const { return json + "]"; }
};

// Logs on as `name` and answers the demo questionnaire; `first` is typed
// into the first field before its answer. Yes to the rules, no to the rest.
Steps Questionnaire(
    const std::string& enter, const std::string& name,
    const std::vector<std::pair<bool, std::string>>& first = {}) {
  Steps s{enter};
  s.Wait("Your name: ");
  s.Type(name + enter);
  s.Wait("Sign up as " + name + "? [y/N] ");
  s.Type("y");
  s.Wait("Choose a password (at least 6 characters; it is not shown): ");
  s.Type("zmodem-pass" + enter);
  s.Wait("Type the password again: ");
  s.Type("zmodem-pass" + enter);
  s.Wait("Your choice (1-2, Enter for 1): ");  // the demo's two languages
  s.Type(enter);
  s.Wait("Press any key to continue...");  // the opening screen
  s.Type(enter);
  bool in_first = true;
  for (const DemoAnswer& a : kDemoMainAnswers) {
    s.Wait(a.prompt);
    if (in_first) {
      for (const auto& [raw, bytes] : first) raw ? s.Raw(bytes) : s.Type(bytes);
      in_first = false;
    }
    s.Type(std::string(a.typed) + enter);
  }
  s.Wait("Do you want to tell us about your business? : ");
  s.Type("n");
  s.Wait("Download the rules of this board?");
  s.Type("y");
  s.Wait("Download the board information?");
  s.Type("n");
  s.Wait("Thank you. Enjoy the board!");
  s.Wait("Press any key to continue...");  // the closing screen
  s.Type(enter);
  return s;
}

std::vector<std::string> SocatRecipe(int port, const std::string& board) {
  return {FindProgram("socat"),
          "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
          "EXEC:" + NuvarionBinary() +
              " run --telnet --logon --node auto --board " + board};
}

void ExpectReceived(const TestBoard& board, const TempDir& recv,
                    const std::string& sent, const std::string& screen) {
  ASSERT_TRUE(recv.Exists("RULES.TXT")) << board.Log();
  const std::string got = recv.Read("RULES.TXT");
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "the received file differs";
  EXPECT_NE(board.Log().find("Download: sent ../text/RULES.TXT with ZMODEM\n"),
            std::string::npos)
      << board.Log();
  EXPECT_NE(screen.find("\r\n" + kSending + "\r\n"), std::string::npos)
      << screen;
}

// The client takes binary mode or refuses it: the file arrives whole
// either way, in binary mode only between the board's requests and their
// end, which come around the transfer. A receiver slow to exit throws away
// what the line brings in its last moments: the board's next question
// comes after that, so the caller sees it.
TEST(DownloadSession, TelnetCallerReceivesTheRulesByteForByte) {
  NUVARION_NEED_PROGRAMS("socat", "python3", "rz", "sz");
  const struct {
    const char* what;
    bool refuse;
    const char* slow_exit;  // seconds; nullptr: rz exits at once
  } cases[] = {
      {"the client takes binary mode", false, nullptr},
      {"the client refuses binary mode", true, nullptr},
      {"the receiver is slow to exit", false, "0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool refuse = c.refuse;
    TestBoard board;
    const std::string rules = RulesBytes();
    board.files().Write("text/RULES.TXT", rules);
    TempDir recv;
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const Daemon server(SocatRecipe(port, board.dir()),
                        board.dir() + "socat.log");
    ASSERT_TRUE(server.ListeningOn(port));
    std::vector<std::string> argv = {
        FindProgram("python3"), kCaller, "--recv", recv.path(), "--screen",
        recv.path() + "screen"};
    if (refuse) argv.push_back("--refuse-binary");
    if (c.slow_exit) argv.insert(argv.end(), {"--slow-exit", c.slow_exit});
    for (const std::string& a : {std::string("telnet"), std::to_string(port),
                                 Questionnaire("\r\n", "Zed Modem").Done()})
      argv.push_back(a);
    const ProcessResult caller = RunProcess(argv, "");
    ASSERT_EQ(caller.exit_code, 0) << caller.out << caller.err << board.Log();
    const size_t asked =
        caller.out.find("board WILL BINARY\nboard DO BINARY\n");
    const size_t started = caller.out.find("rz started\n");
    const size_t ended =
        caller.out.find("board WONT BINARY\nboard DONT BINARY\n");
    ASSERT_NE(asked, std::string::npos) << caller.out;
    ASSERT_NE(started, std::string::npos) << caller.out;
    EXPECT_LT(asked, started) << caller.out;
    EXPECT_NE(caller.out.find("rz ended 0\n"), std::string::npos) << caller.out;
    if (refuse) {
      EXPECT_EQ(ended, std::string::npos) << caller.out;
    } else {
      EXPECT_NE(ended, std::string::npos) << caller.out;
      EXPECT_LT(started, ended) << caller.out;
    }
    EXPECT_NE(caller.out.find("line closed\n"), std::string::npos)
        << caller.out;
    ExpectReceived(board, recv, rules, recv.Read("screen"));
    EXPECT_NE(board.Log().find("board: session of Zed Modem ended\n"),
              std::string::npos)
        << board.Log();
  }
}

TEST(DownloadSession, SshCallerReceivesTheRulesByteForByte) {
  NUVARION_NEED_PROGRAMS("ssh", "ssh-keygen", "python3", "rz", "sz");
  REQUIRE_PEER(!FindSystemProgram("sshd").empty(), "sshd not installed");
  TestBoard board;
  const std::string rules = RulesBytes();
  board.files().Write("text/RULES.TXT", rules);
  const SshServer server(NuvarionBinary() +
                         " run --logon --node auto --board " + board.dir());
  ASSERT_TRUE(server.ok());
  TempDir recv;
  std::vector<std::string> argv = {FindProgram("python3"),
                                   kCaller,
                                   "--recv",
                                   recv.path(),
                                   "--screen",
                                   recv.path() + "screen",
                                   "pty",
                                   Questionnaire("\r", "Ssh Modem").Done()};
  for (const std::string& a : server.Client()) argv.push_back(a);
  const ProcessResult caller = RunProcess(argv, "");
  ASSERT_EQ(caller.exit_code, 0)
      << caller.out << caller.err << board.Log() << server.Log();
  EXPECT_NE(caller.out.find("rz started\nrz ended 0\n"), std::string::npos)
      << caller.out;
  ExpectReceived(board, recv, rules, recv.Read("screen"));
  EXPECT_NE(board.Log().find("board: session of Ssh Modem ended\n"),
            std::string::npos)
      << board.Log();
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The pane's command: the board for Eve on node 1, with `env` setting the
// scene (an ssh session or the local console).
std::string Board(const TestBoard& board, const std::string& env) {
  return "env " + env + " " + Quote(NuvarionBinary()) + " run --board " +
         Quote(board.dir()) + " --user Eve --node 1; echo SESSION-OVER";
}
const std::string kSshSession =
    "SSH_CONNECTION='127.0.0.1 50000 127.0.0.1 22' SSH_CLIENT='127.0.0.1 50000 "
    "22' "
    "SSH_TTY=/dev/pts/9";
const std::string kLocalConsole = "-u SSH_CONNECTION -u SSH_CLIENT -u SSH_TTY";

void AnswerUpToTheRules(const TmuxPane& pane, bool skip_first) {
  for (const DemoAnswer& a : kDemoMainAnswers) {
    if (skip_first) {
      skip_first = false;
      continue;
    }
    ASSERT_TRUE(pane.WaitFor(a.prompt));
    pane.Type(a.typed);
    pane.Keys({"Enter"});
  }
  ASSERT_TRUE(pane.WaitFor("Do you want to tell us about your business? : "));
  pane.Type("n");
  ASSERT_TRUE(pane.WaitFor("Download the rules of this board?"));
}

// A terminal without ZMODEM (tmux): the caller sees what is sent and how to
// cancel, and after ten seconds that nothing came of it; the run goes on.
TEST(DownloadSession, NoReceiverWithinTenSecondsCancelsAndTheRunGoesOn) {
  NUVARION_NEED_PROGRAMS("tmux", "sz");
  TestBoard board;
  const TmuxPane pane(Board(board, kSshSession));
  PassScreen(pane, "Welcome, new caller!");
  ASSERT_TRUE(pane.WaitFor("Your real name : "));
  AnswerUpToTheRules(pane, false);
  pane.Type("y");
  ASSERT_TRUE(pane.WaitFor(kSending));
  const auto shown = Clock::now();
  ASSERT_TRUE(
      pane.WaitFor("No ZMODEM download started within 10 seconds: the transfer "
                   "is cancelled."));
  const auto waited = Clock::now() - shown;
  EXPECT_GT(waited, std::chrono::milliseconds(9000));
  EXPECT_LT(waited, std::chrono::milliseconds(13000));
  ASSERT_TRUE(pane.WaitFor("Download the board information?"));
  pane.Type("n");
  PassScreen(pane, "Thank you. Enjoy the board!");
  ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
  const std::string log = board.Log();
  EXPECT_NE(
      log.find(
          "Download: sending ../text/RULES.TXT cancelled: no ZMODEM receiver "
          "answered within 10 seconds\n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("board: questionnaire ended for Eve\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("board: session of Eve ended\n"), std::string::npos)
      << log;
}

// Ctrl-C in the middle of an answer: on an ssh session a key the field
// ignores, on the local console the end of the session.
TEST(DownloadSession, CtrlCEndsTheSessionOnlyOnTheLocalConsole) {
  NUVARION_NEED_PROGRAMS("tmux");
  struct Case {
    const char* what;
    const std::string& env;
    bool ends;
  } cases[] = {{"ssh session", kSshSession, false},
               {"local console", kLocalConsole, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    const TmuxPane pane(Board(board, c.env));
    PassScreen(pane, "Welcome, new caller!");
    ASSERT_TRUE(pane.WaitFor("Your real name : "));
    pane.Type("ann");
    pane.Keys({"C-c"});
    if (c.ends) {
      ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
      EXPECT_NE(
          board.Log().find("board: session of Eve ended (session interrupted "
                           "(SIGINT))\n"),
          std::string::npos)
          << board.Log();
      continue;
    }
    pane.Type(" caller");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Your real name : Ann Caller\n"));
    AnswerUpToTheRules(pane, true);
    pane.Type("n");
    ASSERT_TRUE(pane.WaitFor("Download the board information?"));
    pane.Type("n");
    PassScreen(pane, "Thank you. Enjoy the board!");
    ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
    EXPECT_EQ(board.Log().find("SIGINT"), std::string::npos) << board.Log();
    EXPECT_NE(board.Log().find("board: session of Eve ended\n"),
              std::string::npos)
        << board.Log();
  }
}

// On telnet, the client's Interrupt Process command and a Ctrl-C byte are
// nothing the caller's answer holds, and nothing that ends the session.
TEST(DownloadSession, CtrlCOnTelnetIsOnlyInput) {
  NUVARION_NEED_PROGRAMS("socat", "python3");
  TestBoard board;
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const Daemon server(SocatRecipe(port, board.dir()),
                      board.dir() + "socat.log");
  ASSERT_TRUE(server.ListeningOn(port));
  Steps steps = Questionnaire(
      "\r\n", "Tel Interrupt",
      {{false, "ann"}, {true, "\xFF\xF4"}, {false, "\x03"}, {false, " c"}});
  // The first answer is "Ann C" plus the demo's: its mode capitalises.
  TempDir out;
  const ProcessResult caller = RunProcess(
      {FindProgram("python3"), kCaller, "--screen", out.path() + "screen",
       "telnet", std::to_string(port), steps.Done()},
      "");
  ASSERT_EQ(caller.exit_code, 0) << caller.out << caller.err << board.Log();
  const std::string log = board.Log();
  EXPECT_EQ(log.find("SIGINT"), std::string::npos) << log;
  EXPECT_NE(log.find("board: session of Tel Interrupt ended\n"),
            std::string::npos)
      << log;
  // The answer as echoed and as the sysop's report holds it.
  EXPECT_NE(out.Read("screen").find("Ann Cann Caller\r\n"), std::string::npos)
      << out.Read("screen");
  const ProcessResult report =
      board.Nuvarion({"msg", "read", "--board", board.dir(), "1", "1"});
  EXPECT_NE(report.out.find(": Ann Cann Caller "), std::string::npos)
      << report.out;
}

}  // namespace
}  // namespace nuvarion::testing
