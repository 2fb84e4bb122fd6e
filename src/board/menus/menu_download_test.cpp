#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "board/menus/menu.h"
#include "board/menus/zrinit_watch.h"
#include "platform/dos_path.h"
#include "tests/support/fake_caller.h"
#include "tests/support/peers.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

using FakeIo = nuvarion::testing::FakeCallerLine;

struct Download {
  explicit Download(bool interactive, bool send = true)
      : io(interactive), send_files(send) {}
  void Run(std::string_view parameter) {
    MenuContext ctx{config, io,
                    [this](const std::string& l) { logs.push_back(l); }, true,
                    send_files};
    MenuDownload(ctx, parameter);
  }
  BoardConfig config;
  FakeIo io;
  bool send_files;
  std::vector<std::string> logs;
};

TEST(MenuDownload, WithoutATerminalTheOfferIsLoggedAndNothingRuns) {
  TempDir dir;
  dir.Write("text/RULES.TXT", "r");
  dir.Write("text/RULES 2.TXT", "r");
  dir.Write("text/.RULES.TXT", "hidden");
  Download d(false);
  d.Run("/F=" + dir.path() + "text\\rules.txt /T /I");
  d.Run("/F=" + dir.path() + "TEXT/RULES 2.TXT /T /I");
  d.Run("/F=" + dir.path() + "text/R*.TXT /T /I");
  const std::string text = dir.path() + "text/";
  EXPECT_EQ(d.logs,
            (std::vector<std::string>{
                "Download: offered " + dir.path() + "text\\rules.txt (" + text +
                    "RULES.TXT), not sent: caller not on a terminal",
                "Download: offered " + dir.path() + "TEXT/RULES 2.TXT (" +
                    text + "RULES 2.TXT), not sent: caller not on a terminal",
                "Download: offered " + dir.path() + "text/R*.TXT (" + text +
                    "RULES 2.TXT " + text +
                    "RULES.TXT), not sent: caller not on a terminal"}));
  EXPECT_EQ(d.io.suspended, 0);
}

// The download takes its files from the search the offer made, so every
// pattern the offer passes sends something, and a plain name sends one file.
TEST(MenuDownload, SendsWhatTheOffersSearchFinds) {
  TempDir dir;
  dir.Write("text/RULES", "r");
  dir.Write("text/RULES.TXT", "r");
  dir.Write("text/rules.txt", "r");
  dir.Write("text/RULEBOOK.TXT/x", "");  // a folder: never sent
  const std::string text = dir.path() + "text/";
  const std::string off = "), not sent: caller not on a terminal";
  struct Case {
    const char* file;
    std::string sent;
  } cases[] = {
      {"text\\RULES.", text + "RULES"},
      {"text\\RULES.*",
       text + "RULES " + text + "RULES.TXT " + text + "rules.txt"},
      {"TEXT\\R*S.TXT", text + "RULES.TXT " + text + "rules.txt"},
      {"text\\rules?.txt", text + "RULES.TXT " + text + "rules.txt"},
      {"text\\rules.txt", text + "rules.txt"},
      {"text\\Rules.Txt", text + "RULES.TXT"},
  };
  for (const Case& c : cases) {
    const std::string file = dir.path() + c.file;
    ASSERT_TRUE(platform::FindFirst(file)) << c.file;
    Download d(false);
    d.Run("/F=" + file + " /T /I");
    EXPECT_EQ(d.logs, (std::vector<std::string>{"Download: offered " + file +
                                                " (" + c.sent + off}));
  }
}

TEST(MenuDownload, WithTransfersOffAConsoleCallerIsOfferedAndNothingRuns) {
  TempDir dir;
  dir.Write("RULES.TXT", "r");
  Download d(true, false);
  d.Run("/F=" + dir.path() + "RULES.TXT /T /I");
  EXPECT_EQ(
      d.logs,
      (std::vector<std::string>{
          "Download: offered " + dir.path() + "RULES.TXT (" + dir.path() +
          "RULES.TXT), not sent: file transfers are off for this session"}));
  EXPECT_EQ(d.io.suspended, 0);
  // The caller who said yes reads why nothing comes.
  EXPECT_EQ(d.io.shown,
            "\nFile transfers are off for this call: RULES.TXT is not sent.\n");
}

TEST(MenuDownload, MissingFileOrMalformedParameterIsLogged) {
  TempDir dir;
  dir.Write("sub/file", "x");
  Download d(true);
  d.Run("/F=" + dir.path() + "NONE.TXT /T /I");
  d.Run("/F=" + dir.path() + "sub /T /I");  // a directory is no file
  d.Run("/F=" + dir.path() + "*.none /T /I");
  d.Run("RULES.TXT");
  EXPECT_EQ(d.logs, (std::vector<std::string>{
                        "Download: " + dir.path() + "NONE.TXT not found",
                        "Download: " + dir.path() + "sub not found",
                        "Download: " + dir.path() + "*.none not found",
                        "Download: no file named in \"RULES.TXT\""}));
  EXPECT_EQ(d.io.suspended, 0);
}

TEST(MenuDownload, MissingSzIsLoggedAndTheTerminalGivenBack) {
  TempDir dir;
  dir.Write("RULES.TXT", "r");
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", dir.path().c_str(), 1);  // holds no sz
  Download d(true);
  d.Run("/F=" + dir.path() + "RULES.TXT /T /I");
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(d.logs, (std::vector<std::string>{
                        "Download: " + dir.path() +
                        "RULES.TXT not sent: sz (lrzsz) is not installed"}));
  EXPECT_EQ(d.io.suspended, 1);
  EXPECT_EQ(d.io.resumed, 1);
}

int WaitOrKill(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

// The board and rz each get one end of a socket pair as standard input and
// output, as a caller's connection would be.
TEST(MenuDownload, RzReceivesTheFileByteForByteOverZmodem) {
  REQUIRE_PEER(
      nuvarion::testing::OnPath("sz") && nuvarion::testing::OnPath("rz"),
      "lrzsz (sz, rz) is not installed");
  TempDir dir;
  std::string bytes(300000, '\0');
  std::mt19937 random(7);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Every byte value, and long runs of the ones ZMODEM must escape.
    bytes[i] = i < 256 ? static_cast<char>(i)
                       : (i % 5000 < 200 ? "\x18\x11\x13\r\x90"[i % 5]
                                         : static_cast<char>(random()));
  }
  const std::string name = "-rules.txt";  // would be an option without "--"
  dir.Write("files/" + name, bytes);
  dir.Write("recv/.keep", "");
  const std::string log_path = dir.path() + "board.log";

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t board = ::fork();
  ASSERT_GE(board, 0);
  if (board == 0) {
    ::dup2(pair[0], 0);
    ::dup2(pair[0], 1);
    ::close(pair[0]);
    ::close(pair[1]);
    Download d(true);
    d.Run("/F=" + dir.path() + "files/" + name + " /T /I");
    std::ofstream log(log_path);
    for (const std::string& l : d.logs) log << l << "\n";
    log.close();
    ::_exit(d.io.suspended == 1 && d.io.resumed == 1 ? 0 : 3);
  }
  const pid_t receiver = ::fork();
  ASSERT_GE(receiver, 0);
  if (receiver == 0) {
    if (::chdir((dir.path() + "recv").c_str()) != 0) ::_exit(126);
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    ::close(pair[0]);
    ::close(pair[1]);
    int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 2);
    ::execlp("rz", "rz", "-q", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pair[0]);
  ::close(pair[1]);
  const int board_status = WaitOrKill(board, std::chrono::seconds(120));
  const int rz_status = WaitOrKill(receiver, std::chrono::seconds(10));
  EXPECT_TRUE(WIFEXITED(board_status) && WEXITSTATUS(board_status) == 0)
      << board_status;
  EXPECT_TRUE(WIFEXITED(rz_status) && WEXITSTATUS(rz_status) == 0) << rz_status;
  EXPECT_EQ(
      dir.Read(log_path.substr(dir.path().size())),
      "Download: sent " + dir.path() + "files/" + name + " with ZMODEM\n");
  ASSERT_TRUE(dir.Exists("recv/" + name));
  const std::string received = dir.Read("recv/" + name);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

// A receiver's ZRINIT as lrzsz's rz sends it (hex header: "**", ZDLE, 'B',
// type 01, four flag bytes, CRC-16, CR, LF with the high bit, XON), and the
// binary forms; split at every point. Near misses: the sender's own ZRQINIT
// (type 00), other frame types, the letters without ZDLE.
TEST(ZrinitWatch, SeesTheReceiversAnswerWhereverItIsSplit) {
  struct Case {
    std::string bytes;
    bool answered;
  } cases[] = {
      {"**\x18"
       "B0100000023be50\r\x8a\x11",
       true},
      {"rz waiting\r\n**\x18"
       "B0100000023be50\r\x8a\x11",
       true},
      {std::string("*\x18"
                   "A\x01\x00\x00\x00\x23",
                   8),
       true},
      {std::string("*\x18"
                   "C\x01\x00\x00\x00\x23",
                   8),
       true},
      {"**\x18"
       "B00000000000000\r\x8a\x11",
       false},
      {"**\x18"
       "B0200000000000\r\x8a\x11",
       false},
      {"**B0100000023be50\r\n", false},
      {std::string("*\x18"
                   "A\x02\x00\x00",
                   6),
       false},
      {"\x18\x18\x18\x18\x18", false},
  };
  for (const Case& c : cases) {
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
      SCOPED_TRACE(testing::Visible(c.bytes) + " split at " +
                   std::to_string(split));
      ZrinitWatch watch;
      const bool first = watch(std::string_view(c.bytes).substr(0, split));
      EXPECT_EQ(watch(std::string_view(c.bytes).substr(split)) || first,
                c.answered);
    }
  }
}

}  // namespace
}  // namespace nuvarion::board
