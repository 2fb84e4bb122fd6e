#include "tests/terminal/served_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {

int FreeLoopbackPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) ::close(s);
  return port;
}

Daemon::Daemon(const std::vector<std::string>& argv,
               const std::string& log_path) {
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int log =
        ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDONLY);
    if (log < 0 || null < 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

Daemon::~Daemon() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

namespace {

// True if /proc/net/tcp has a listening socket on 127.0.0.1:`port`.
bool LoopbackListener(int port) {
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X",
                static_cast<unsigned>(port));
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  while (std::getline(tcp, line)) {
    char local[64] = "", remote[64] = "", state[8] = "";
    if (std::sscanf(line.c_str(), "%*s %63s %63s %7s", local, remote, state) ==
            3 &&
        want == std::string(local) && std::string(state) == "0A")
      return true;
  }
  return false;
}

}  // namespace

bool Daemon::ListeningOn(int port) const {
  if (pid_ <= 0) return false;
  // Only ever a limit for a failure.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;  // it ended
    if (LoopbackListener(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ExpectBoardHeader(const std::string& screen) {
  std::string rule;
  for (int i = 0; i < 15; ++i) rule += "\xE2\x94\x80";  // U+2500
  const std::vector<std::string> lines = Lines(screen);
  size_t i = 0;
  while (i < lines.size() && lines[i] !=
                                 "Nuvarion 2.20\xC3\x9F"
                                 "1")
    ++i;
  ASSERT_LT(i + 2, lines.size()) << screen;
  EXPECT_EQ(lines[i + 1], rule) << screen;
  EXPECT_EQ(lines[i + 2], "") << screen;
}

void PassScreen(const TmuxPane& pane, const std::string& text) {
  ASSERT_TRUE(pane.WaitFor(text));
  ASSERT_TRUE(pane.WaitFor("Press any key to continue..."));
  const std::string screen = pane.Capture();
  EXPECT_LT(screen.find(text), screen.rfind("Press any key to continue..."))
      << screen;
  pane.Keys({"Enter"});
}

void SignUp(const TmuxPane& pane, const std::string& name,
            const std::string& password) {
  ASSERT_TRUE(pane.WaitFor("Your name: "));
  pane.Type(name);
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Sign up as " + name + "? [y/N] "));
  pane.Type("y");
  ASSERT_TRUE(pane.WaitFor(
      "Choose a password (at least 6 characters; it is not shown): "));
  pane.Type(password);
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Type the password again: "));
  pane.Type(password);
  pane.Keys({"Enter"});
  // Stars only, never the password.
  ASSERT_TRUE(pane.WaitFor("Type the password again: " +
                           std::string(password.size(), '*')));
  EXPECT_EQ(pane.Capture().find(password), std::string::npos) << pane.Capture();
  // The demo board has a German questionnaire beside its own.
  ASSERT_TRUE(pane.WaitFor("Your choice (1-2, Enter for 1): "));
  pane.Keys({"Enter"});
}

void TakeTheQuestionnaire(const TmuxPane& pane, const std::string& name) {
  SignUp(pane, name, "caller's secret");
  AnswerTheQuestionnaire(pane);
}

void AnswerTheQuestionnaire(const TmuxPane& pane) {
  PassScreen(pane, "Welcome, new caller!");
  ASSERT_TRUE(pane.WaitFor("Your real name : "));
  ExpectBoardHeader(pane.Capture());
  // Typed in lower case: the input modes put the capitals back.
  for (const DemoAnswer& a : kDemoMainAnswers) {
    SCOPED_TRACE(a.prompt);
    ASSERT_TRUE(pane.WaitFor(a.prompt));
    std::string typed = a.typed;
    for (char& c : typed)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    pane.Type(typed);
    pane.Keys({"Enter"});
  }
  // The mode of the first answer capitalised it, as the caller sees.
  ASSERT_TRUE(pane.WaitFor("Your real name : Ann Caller\n"));
  ASSERT_TRUE(
      pane.WaitFor("Do you want to tell us about your business? : [y/N] "));
  pane.Type("n");
  ASSERT_TRUE(pane.WaitFor("Download the rules of this board? [Y/n] "));
  pane.Type("n");
  ASSERT_TRUE(pane.WaitFor("Download the board information? [Y/n] "));
  pane.Type("n");
  PassScreen(pane, "Thank you. Enjoy the board!");
}

void ExpectRecordAndReport(const std::string& dir, const std::string& name) {
  const std::string bin = NuvarionBinary();
  const ProcessResult show =
      RunProcess({bin, "user", "show", "--board", dir, name}, "");
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("City             12345 Springfield\n"),
            std::string::npos)
      << show.out;
  const ProcessResult list =
      RunProcess({bin, "msg", "list", "--board", dir, "1"}, "");
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("     1  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Nuvarion 2.20\xC3\x9F"
                          "1       "),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("New User (" + name + ")\n"), std::string::npos)
      << list.out;
  const ProcessResult read =
      RunProcess({bin, "msg", "read", "--board", dir, "1", "1"}, "");
  EXPECT_NE(read.out.find("NewUser information about " + name + "\n"),
            std::string::npos)
      << read.out;
}

}  // namespace nuvarion::testing
