// One line without end, as a caller on a line-mode route (ssh -T) can send:
// the board keeps what the field holds and drops the rest while reading,
// so its memory stays flat however long the line is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

// Runs `nuvarion run` with `input_file` as standard input; its peak RSS
// in KB, or -1.
long PeakRss(const TestBoard& board, const std::string& input_file,
             const char* user) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input_file.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(null, 1);
    // Under AddressSanitizer freed blocks are held back (up to 256 MB), which
    // would count as the board's memory.
    const char* asan = ::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") +
                                (asan && *asan ? ":" : "") +
                                "quarantine_size_mb=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::execl(NuvarionBinary().c_str(), "nuvarion", "run", "--board",
            board.dir().c_str(), "--user", user, "--raw", "--fast", nullptr);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

TEST(EndlessLine, SixtyFourMegabytesWithoutALineEndKeepMemoryFlat) {
  TestBoard board;
  constexpr size_t kLine = 64u << 20;
  board.files().Write("empty.txt", "");
  board.files().Write("line.txt", "Ann " + std::string(kLine, 'x'));
  const long baseline = PeakRss(board, board.dir() + "empty.txt", "Dan");
  const long with_line = PeakRss(board, board.dir() + "line.txt", "Eve");
  ASSERT_GT(baseline, 0);
  ASSERT_GT(with_line, 0);
  // The line alone is 65,536 KB; reading it may cost a few pages more.
  EXPECT_LT(with_line - baseline, 8 * 1024)
      << "peak RSS in KB: " << baseline << " without, " << with_line
      << " with the line";
  // The name field holds 25 characters (capitalised): the rest never
  // reached the answer.
  EXPECT_NE(BadMail(board).find(": Ann Xxxxxxxxxxxxxxxxxxxxx\r\n"),
            std::string::npos)
      << BadMail(board).substr(0, 2000);
  EXPECT_NE(board.Log().find("caller hung up (end of input)"),
            std::string::npos);
}

}  // namespace
}  // namespace nuvarion::testing
