// The module's INI reads through the board: a row of reads looks the file
// up and stats it once, and a change made while the board gave time away
// (the caller answering, a menu function) is read afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include "board/session/board_host.h"
#include "platform/fault_injecting_env.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

class BoardHostIniTest : public ::testing::Test {
 protected:
  BoardHostIniTest()
      : io(false, {"an answer", "another"}),
        log(dir.path() + "board.log", 1),
        users(dir.path()),
        host(config, io, log, users, user, dir.path() + "node1/", {}) {
    config.dir = dir.path();
    dir.Write("node1/.keep", "");
    dir.Write("NUVARION.INI", "MSGTYPE=L\r\nAREA=1\r\n");
  }
  std::string Read(const std::string& key) {
    std::string value;
    return host.ReadIni(dir.path() + "nuvarion", key, value, 80) == 1
               ? value
               : "(none)";
  }

  TempDir dir;
  BoardConfig config;
  nuvarion::testing::FakeCallerLine io;
  SystemLog log;
  UserBase users;
  host::UserRecord user;
  BoardHost host;
};

TEST_F(BoardHostIniTest, ARowOfReadsLooksAtTheFileOnce) {
  platform::FaultInjectingEnv env(platform::PosixEnv());
  platform::ScopedEnv scoped(env);
  EXPECT_EQ(Read("MSGTYPE"), "L");
  const std::int64_t first =
      env.Count(platform::EnvCall::kStat) + env.Count(platform::EnvCall::kOpen);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Read("AREA"), "1");
  EXPECT_EQ(
      env.Count(platform::EnvCall::kStat) + env.Count(platform::EnvCall::kOpen),
      first);
}

TEST_F(BoardHostIniTest, AnEditWhileTheCallerAnswersIsRead) {
  EXPECT_EQ(Read("AREA"), "1");
  dir.Write("NUVARION.INI", "MSGTYPE=L\r\nAREA=22\r\n");
  EXPECT_EQ(Read("AREA"), "1") << "within a row of reads the file is not "
                                  "looked at again";
  std::string answer;
  host.InputField(answer, 20, 0);
  EXPECT_EQ(Read("AREA"), "22");
  // A file that goes is gone at the next look, and one that comes is found.
  ::unlink((dir.path() + "NUVARION.INI").c_str());
  host.AskYesNo(1);
  EXPECT_EQ(Read("AREA"), "(none)");
  dir.Write("nuvarion.ini", "AREA=3\r\n");
  host.Pause(0);
  EXPECT_EQ(Read("AREA"), "3");
  dir.Write("nuvarion.ini", "AREA=44\r\n");
  EXPECT_EQ(host.MenuFunction(0, ""), 0);
  EXPECT_EQ(Read("AREA"), "44");
}

}  // namespace
}  // namespace nuvarion::board
