#include "platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_names.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::platform {
namespace {

using nuvarion::testing::TempDir;

TEST(TemporaryFolder, EachCallMakesAFolderOfItsOwn) {
  const TempDir dir;
  const std::string prefix = dir.path() + "/demo-";
  FileError error;
  const std::string first = MakeTemporaryFolder(prefix, error);
  const std::string second = MakeTemporaryFolder(prefix, error);
  ASSERT_EQ(first.size(), prefix.size() + 6) << error.text;
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  EXPECT_NE(first, second);
  EXPECT_TRUE(IsDirectory(first));
  EXPECT_TRUE(IsDirectory(second));
}

TEST(TemporaryFolder, AMissingParentIsAnErrorNotARetry) {
  const TempDir dir;
  FileError error;
  EXPECT_EQ(MakeTemporaryFolder(dir.path() + "/none/demo-", error), "");
  EXPECT_EQ(error.text, "cannot make a folder " + dir.path() +
                            "/none/demo-XXXXXX: No such file or directory");
}

}  // namespace
}  // namespace nuvarion::platform
