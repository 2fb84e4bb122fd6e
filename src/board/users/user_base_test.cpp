// The user base: records found by name, saved by many nodes at once.
#include "board/users/user_base.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

TEST(UserBase, FindsByNameIgnoringCaseAndReplacesInPlace) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord a, b, found;
  a.SetName("Ann Caller");
  b.SetName("Bob Caller");
  std::string error;
  ASSERT_TRUE(users.Save(a, error)) << error;
  ASSERT_TRUE(users.Save(b, error));
  a.SetLevel(20);
  ASSERT_TRUE(users.Save(a, error));
  ASSERT_TRUE(users.Find("ANN CALLER", found, error));
  EXPECT_EQ(found.Level(), 20);
  EXPECT_EQ(dir.Read("users.dat").size(), 2 * host::UserRecord::kSize);
  EXPECT_FALSE(users.Find("Nobody", found, error));
  EXPECT_TRUE(error.empty());
}

TEST(UserBase, NodesSavingAtOnceLoseNothing) {
  TempDir dir;
  constexpr int kProcs = 16, kSaves = 10;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      UserBase users(dir.path());
      host::UserRecord r;
      r.SetName("Caller " + std::to_string(p));
      std::string error;
      for (int i = 1; i <= kSaves; ++i) {
        r.SetLevel(static_cast<int16_t>(i));
        if (!users.Save(r, error)) ::_exit(1);
      }
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  UserBase users(dir.path());
  std::vector<host::UserRecord> all;
  std::string error;
  ASSERT_TRUE(users.LoadAll(all, error));
  ASSERT_EQ(all.size(), static_cast<size_t>(kProcs));
  for (const host::UserRecord& r : all) EXPECT_EQ(r.Level(), kSaves) << r.Name();
}

TEST(UserBase, ReportsABlockedBase) {
  TempDir dir;
  dir.Write("users.dat.tmp/blocker", "");  // a directory where the new file goes
  UserBase users(dir.path());
  host::UserRecord r;
  r.SetName("X");
  std::string error;
  EXPECT_FALSE(users.Save(r, error));
  EXPECT_NE(error.find("users.dat"), std::string::npos);
}

TEST(UserBase, CreateNeverTakesOverAnExistingName) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord first, second, found;
  first.SetName("New Caller");
  first.SetLevel(10);
  second.SetName("NEW CALLER");
  second.SetLevel(99);
  bool exists = true;
  std::string error;
  ASSERT_TRUE(users.Create(first, exists, error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_FALSE(users.Create(second, exists, error));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(users.Find("new caller", found, error));
  EXPECT_EQ(found.Level(), 10);
}

}  // namespace
}  // namespace nuvarion::board
