// A caller's whole session as a person sees it: the demo board in a real
// terminal (tmux), and through a real telnet client connected to the board
// served by socat on the loopback interface.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "board/nodes/node_lock.h"
#include "board/users/user_base.h"
#include "host/records.h"
#include "tests/support/board_fixture.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

const std::string kTitle =
    "Nuvarion 2.20\xC3\x9F"
    "1";
std::string Rule() {
  std::string r;
  for (int i = 0; i < 15; ++i) r += "\xE2\x94\x80";  // U+2500
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What stands before `text` on its line of the coloured screen (the SGR
// sequences that tmux puts where the colour changes).
std::string LineBefore(const std::string& coloured, const std::string& text) {
  const size_t at = coloured.find(text);
  if (at == std::string::npos) return "<" + text + " not found>";
  const size_t start = coloured.rfind('\n', at);
  return coloured.substr(start == std::string::npos ? 0 : start + 1,
                         at - (start == std::string::npos ? 0 : start + 1));
}

// The colour set last before `text`: the last "3Nm" of the SGR sequences.
char ColourBefore(const std::string& coloured, const std::string& text) {
  const size_t at = coloured.find(text);
  for (size_t i = at == std::string::npos ? 0 : at; i >= 3; --i) {
    if (coloured[i - 1] == 'm' && coloured[i - 3] == '3' &&
        (coloured[i - 4] == '[' || coloured[i - 4] == ';'))
      return coloured[i - 2];
  }
  return '?';
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers the demo questionnaire on the screen, from the second question
// on, checking what the input modes make of the answers; declines the
// follow-up set and both downloads.
void AnswerTheRest(const TmuxPane& pane) {
  struct Step {
    std::string prompt;
    std::string typed;
    std::string shown;  // the screen line afterwards
  } steps[] = {
      {"Street and number : ",
       "mainstra\xC3\x9F"
       "e 5 \xE2\x82\xAC",
       "Street and number : Mainstra\xC3\x9F"
       "e 5"},
      {"Postal code and city : ", "12345 town",
       "Postal code and city : 12345 Town"},
      {"State or province : ", "berlin", "State or province : Berlin"},
      {"Country : ", "germany", "Country : GERMANY"},
      {"Voice telephone number : ", "+49 (30) x12",
       "Voice telephone number : +49 (30) 12"},
      {"Year of birth : ", "19a90", "Year of birth : 1990"},
      {"Where did you hear of this board? : ", "a friend", ""},
      {"What do you like to talk about? : ", "cats", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.prompt);
    ASSERT_TRUE(pane.WaitFor(s.prompt));
    pane.Type(s.typed);
    pane.Keys({"Enter"});
    if (!s.shown.empty()) {
      ASSERT_TRUE(pane.WaitFor(s.shown + "\n"));
    }
  }
  // The choices of every yes/no question, the default in capitals.
  ASSERT_TRUE(
      pane.WaitFor("Do you want to tell us about your business? : [y/N] "));
  pane.Type("n");
  ASSERT_TRUE(
      pane.WaitFor("Do you want to tell us about your business? : [y/N] No"));
  ASSERT_TRUE(pane.WaitFor("Download the rules of this board? [Y/n] "));
  pane.Type("n");
  ASSERT_TRUE(pane.WaitFor("Download the board information? [Y/n] "));
  pane.Type("n");
  // ANSI2=NUVEND: the closing screen, shown by menu function 15, stays
  // until a key; only then is the line dropped.
  ASSERT_TRUE(pane.WaitFor("Thank you. Enjoy the board!"));
  ASSERT_TRUE(pane.WaitFor("Press any key to continue..."));
  EXPECT_EQ(pane.Capture().find("-OVER"), std::string::npos);
  pane.Keys({"Enter"});
}

TEST(CallerSessionTest, DemoRunOnATerminal) {
  NUVARION_NEED_PROGRAMS("tmux");
  TestBoard board;
  const std::string stty = board.dir() + "stty.txt";
  TmuxPane pane(Quote(NuvarionBinary()) + " run --board " + Quote(board.dir()) +
                " --user 'Test Caller' --node auto; stty -a > " + Quote(stty) +
                "; echo SESSION-OVER");
  // ANSI1=NUVSTART (menu function 15) is on the screen, and stays there
  // until a key is pressed.
  ASSERT_TRUE(pane.WaitFor("Press any key to continue..."));
  std::string screen = pane.Capture();
  EXPECT_NE(screen.find("Welcome, new caller!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"),
            std::string::npos);
  // Still there once the board waits for the key.
  ASSERT_TRUE(pane.WaitForKeyWait("nuvarion"));
  screen = pane.Capture();
  EXPECT_EQ(screen.find(kTitle), std::string::npos) << screen;
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Your real name : "));
  screen = pane.Capture();
  ExpectBoardHeader(screen);
  // The header's clear screen pushed it into the history.
  EXPECT_LT(screen.find("Welcome, new caller!"), screen.find(kTitle));

  // Edited in place: lower case capitalised by the mode, a letter put in
  // the middle, two typed and taken back at the end.
  pane.Type("test caler");
  pane.Keys({"Left", "Left", "BSpace"});
  pane.Type("ll");
  pane.Keys({"End"});
  pane.Type(" x");
  pane.Keys({"BSpace", "BSpace", "Enter"});
  ASSERT_TRUE(pane.WaitFor("Your real name : Test Caller\n"));

  // Colours: the title bright yellow (0x03), its rule and the question
  // white (0x07), the answer bright cyan (0x06).
  const std::string coloured = pane.Capture(true);
  EXPECT_EQ(ColourBefore(coloured, kTitle), '3');
  EXPECT_NE(LineBefore(coloured, kTitle).find("33m"), std::string::npos);
  EXPECT_EQ(ColourBefore(coloured, Rule()), '7');
  EXPECT_EQ(ColourBefore(coloured, "Your real name"), '7');
  EXPECT_EQ(ColourBefore(coloured, "Test Caller"), '6');
  EXPECT_NE(LineBefore(coloured, "Test Caller").find("1m"), std::string::npos);

  AnswerTheRest(pane);
  ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
  // The terminal is back in its own settings.
  const std::string settings = ReadFile(stty);
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
  EXPECT_NE(board.Log().find("board: session of Test Caller ended\n"),
            std::string::npos)
      << board.Log();
}

TEST(CallerSessionTest, SignalEndsTheSessionAndGivesTheTerminalBack) {
  NUVARION_NEED_PROGRAMS("tmux");
  TestBoard board;
  const std::string stty = board.dir() + "stty.txt";
  TmuxPane pane(Quote(NuvarionBinary()) + " run --board " + Quote(board.dir()) +
                " --user 'Test Caller'; stty -a > " + Quote(stty) +
                "; echo SESSION-OVER");
  PassScreen(pane, "Welcome, new caller!");
  ASSERT_TRUE(pane.WaitFor("Your real name : "));
  // The pane's shell waits for nuvarion, its only child.
  const int shell = pane.PanePid();
  std::string children = ReadFile("/proc/" + std::to_string(shell) + "/task/" +
                                  std::to_string(shell) + "/children");
  const int pid = std::atoi(children.c_str());
  ASSERT_GT(pid, 0) << children;
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
  const std::string settings = ReadFile(stty);
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
  EXPECT_NE(board.Log().find("session of Test Caller ended (session ended by "
                             "SIGTERM)"),
            std::string::npos)
      << board.Log();
}

// socat serving one connection on 127.0.0.1:`port` with `command`.
class Socat {
 public:
  Socat(int port, const std::string& command) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    const std::string listen =
        "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,nodelay";
    const std::string exec = "EXEC:" + command;
    const std::string socat = FindProgram("socat");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      ::execl(socat.c_str(), "socat", "-d", "-d", listen.c_str(), exec.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    log_fd_ = err[0];
  }
  ~Socat() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (log_fd_ >= 0) ::close(log_fd_);
  }
  // Waits until socat listens; its log so far when it does not.
  bool Listening(std::string& log) {
    while (log.find("listening on") == std::string::npos) {
      pollfd p{log_fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) return false;
      char buf[512];
      ssize_t n = ::read(log_fd_, buf, sizeof buf);
      if (n <= 0) return false;
      log.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  int log_fd_ = -1;
};

TEST(CallerSessionTest, TelnetClientLogsOnAndTakesTheQuestionnaire) {
  NUVARION_NEED_PROGRAMS("tmux", "socat", "telnet");
  TestBoard board;
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  Socat server(port, NuvarionBinary() +
                         " run --telnet --logon --node auto --board " +
                         board.dir());
  std::string socat_log;
  ASSERT_TRUE(server.Listening(socat_log)) << socat_log;

  TmuxPane pane("telnet 127.0.0.1 " + std::to_string(port) +
                "; echo TELNET-OVER");
  ASSERT_TRUE(pane.WaitFor("Your name: "));
  // The sysop's name is not for a new caller.
  pane.Type("alex  sysop");
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("That name is not available."));
  SignUp(pane, "Tel Net Caller", "tel-net-pass");

  PassScreen(pane, "Welcome, new caller!");
  ASSERT_TRUE(pane.WaitFor("Your real name : "));
  ExpectBoardHeader(pane.Capture());
  pane.Type("tel net");
  pane.Keys({"Home", "Delete"});
  pane.Type("T");
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Your real name : Tel Net\n"));
  AnswerTheRest(pane);
  ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));

  const std::string log = board.Log();
  // socat names the caller's address (SOCAT_PEERADDR).
  EXPECT_NE(log.find("board: call from 127.0.0.1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("board: new caller Tel Net Caller from 127.0.0.1\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("tel-net-pass"), std::string::npos) << log;
  EXPECT_NE(log.find("board: session of Tel Net Caller ended\n"),
            std::string::npos)
      << log;
  board::UserBase users(board.dir());
  host::UserRecord record;
  std::string error;
  EXPECT_TRUE(users.Find("Tel Net Caller", record, error)) << error;
}

}  // namespace
}  // namespace nuvarion::testing

namespace nuvarion::testing {
namespace {

// Changes one setting of the demo board's board.ini.
void SetBoardIni(const TestBoard& board, const std::string& from,
                 const std::string& to) {
  std::string ini = board.files().Read("board.ini");
  const size_t at = ini.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ini.replace(at, from.size(), to);
  board.files().Write("board.ini", ini);
}

// A caller the board turns away, or is about to drop, reads why on their
// own screen: through a real telnet client.
TEST(CallerSessionTest, TelnetCallerReadsWhyTheLineIsDropped) {
  NUVARION_NEED_PROGRAMS("tmux", "socat", "telnet");
  struct Case {
    const char* what;
    const char* shown;
  } cases[] = {
      {"busy", "Every line of this board is busy. Please call again later."},
      {"idle", "You have typed nothing for a while: this call ends in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board::NodeLock held;
    std::string error;
    if (std::string(c.what) == "busy") {
      SetBoardIni(board, "Nodes = 4", "Nodes = 1");
      ASSERT_TRUE(held.Acquire(board.dir(), 1, 1, error)) << error;
    } else {
      SetBoardIni(board, "IdleSeconds = 300", "IdleSeconds = 3");
    }
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    Socat server(port, NuvarionBinary() +
                           " run --telnet --logon --node auto --board " +
                           board.dir());
    std::string socat_log;
    ASSERT_TRUE(server.Listening(socat_log)) << socat_log;
    TmuxPane pane("telnet 127.0.0.1 " + std::to_string(port) +
                  "; echo TELNET-OVER");
    ASSERT_TRUE(pane.WaitFor(c.shown));
    ASSERT_TRUE(pane.WaitFor("TELNET-OVER"));
  }
}

}  // namespace
}  // namespace nuvarion::testing
