// One line without end, as a caller on a line-mode route (ssh -T) can send:
// the board keeps what the field holds and drops the rest while reading,
// so its memory stays flat however long the line is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

TEST(EndlessLine, SixtyFourMegabytesWithoutALineEndKeepMemoryFlat) {
  TestBoard board;
  constexpr size_t kLine = 64u << 20;
  board.files().Write("line.txt", "Ann " + std::string(kLine, 'x'));
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open((board.dir() + "line.txt").c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(null, 1);
    ::execl(NuvarionBinary().c_str(), "nuvarion", "run", "--board", board.dir().c_str(),
            "--user", "Eve", "--raw", "--fast", nullptr);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The line alone is 65,536 KB; the board without it needs a few thousand.
  EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "peak RSS in KB";
  // The name field holds 25 characters (capitalised): the rest never
  // reached the answer.
  EXPECT_NE(BadMail(board).find(": Ann Xxxxxxxxxxxxxxxxxxxxx\r\n"), std::string::npos)
      << BadMail(board).substr(0, 2000);
  EXPECT_NE(board.Log().find("caller hung up (end of input)"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::testing
