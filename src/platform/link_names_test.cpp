#include "platform/link_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/scripted_host.h"

namespace nuvarion::platform {
namespace {

using nuvarion::testing::TempDir;

// The board clears only files it made: a link the sysop put in their place
// is seen as a link, never as the file it points to.
TEST(LinkNames, ALinkIsNeverThePlainFileItPointsTo) {
  const TempDir dir;
  const std::string base = dir.path() + "/";
  dir.Write("real", "x");
  ASSERT_EQ(::symlink((base + "real").c_str(), (base + "link").c_str()), 0);
  ASSERT_EQ(::symlink((base + "gone").c_str(), (base + "dangling").c_str()), 0);

  EXPECT_TRUE(IsPlainFile(base + "real"));
  EXPECT_FALSE(IsPlainFile(base + "link"));
  EXPECT_EQ(NameStatOf(base + "link").kind, FileKind::kOther);
  EXPECT_FALSE(IsPlainFile(base));  // a folder

  EXPECT_TRUE(NameTaken(base + "link"));
  EXPECT_TRUE(NameTaken(base + "dangling"));  // nothing behind it, yet there
  EXPECT_FALSE(NameTaken(base + "gone"));
}

}  // namespace
}  // namespace nuvarion::platform
