#include "board/messages/bad_mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

// Bad-mail names are made of the time, the process and a counter: anyone
// can plant links under the next few. They are passed over, never written
// through, and the body lands in a file of its own, for the owner alone.
TEST(KeepBadMail, PassesOverLinksPlantedUnderItsNames) {
  TempDir dir;
  dir.Write("VICTIM", "not the board's");
  const std::string folder = dir.path() + "badmail/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 3; ++t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int n = 1; n <= 3; ++n) {
      const std::string name = folder + stamp + "-" +
                               std::to_string(::getpid()) + "-" +
                               std::to_string(n) + ".msg";
      ASSERT_EQ(::symlink((dir.path() + "VICTIM").c_str(), name.c_str()), 0);
    }
  }
  std::string path, error;
  ASSERT_TRUE(KeepBadMail(folder, "the caller's answers", path, error))
      << error;
  EXPECT_EQ(dir.Read("VICTIM"), "not the board's");
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.Read(path.substr(dir.path().size())), "the caller's answers");
}

}  // namespace
}  // namespace nuvarion::board
