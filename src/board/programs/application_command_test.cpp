#include "board/programs/application_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/file.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

// The watcher logs from a process of its own: its lines go to a file.
ApplicationCommandRun RunOf(const TempDir& dir, const std::string& script) {
  dir.Write("hook.sh", script);
  EXPECT_EQ(::chmod((dir.path() + "hook.sh").c_str(), 0755), 0);
  ApplicationCommandRun run;
  run.program = dir.path() + "hook.sh";
  run.about = "for Ann Caller (pending)";
  const std::string log = dir.path() + "log.txt";
  run.log = [log](const std::string& line) {
    platform::FileError ignored;
    const platform::File f =
        platform::OpenForWriting(log, O_APPEND | O_CREAT, ignored);
    platform::WriteAll(f, line + "\n", ignored);
  };
  return run;
}

std::string WaitForLog(const TempDir& dir, std::chrono::seconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!dir.Exists("log.txt") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return dir.Exists("log.txt") ? dir.Read("log.txt") : "";
}

// At the limit the program's whole group goes (the sleep it started too),
// and the log says so; the caller's session never waited for it.
TEST(ApplicationCommandRun, IsStoppedAtTheLimitWithWhatItStarted) {
  TempDir dir;
  // The sleep keeps the output open: only its end closes the pipe.
  ApplicationCommandRun run =
      RunOf(dir, "#!/bin/sh\necho started\nsleep 30 &\necho $! > " +
                     dir.path() + "sleep.pid\nwait\n");
  run.limit = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  ASSERT_TRUE(StartApplicationCommand(run, error)) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(500));
  EXPECT_EQ(WaitForLog(dir, std::chrono::seconds(10)),
            "board: ApplicationCommand " + dir.path() +
                "hook.sh for Ann Caller (pending): stopped at the 1 s limit; "
                "first line: started\n");
  // The sleep went with its group: gone, or a zombie waiting to be reaped.
  std::string state = "gone";
  std::ifstream stat(
      "/proc/" +
      dir.Read("sleep.pid").substr(0, dir.Read("sleep.pid").size() - 1) +
      "/stat");
  std::string pid, name;
  if (stat >> pid >> name >> state) {
  }
  EXPECT_TRUE(state == "gone" || state == "Z") << state;
}

TEST(ApplicationCommandRun, AProgramThatCannotRunIsLogged) {
  TempDir dir;
  ApplicationCommandRun run = RunOf(dir, "");
  run.program = dir.path() + "missing";
  std::string error;
  ASSERT_TRUE(StartApplicationCommand(run, error)) << error;
  EXPECT_EQ(WaitForLog(dir, std::chrono::seconds(10)),
            "board: ApplicationCommand " + dir.path() +
                "missing for Ann Caller (pending): exit status 127; first "
                "line: cannot be run: No such file or directory\n");
}

}  // namespace
}  // namespace nuvarion::board
