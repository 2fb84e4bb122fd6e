#include "board/users/password.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

TEST(PasswordTest, HashIsSaltedYescryptAndMatchesOnlyItsPassword) {
  std::string first, second, error;
  ASSERT_TRUE(HashPassword("secret1", first, error)) << error;
  ASSERT_TRUE(HashPassword("secret1", second, error)) << error;
  EXPECT_EQ(first.rfind("$y$", 0), 0u) << first;
  EXPECT_NE(first, second);  // a fresh salt each time
  EXPECT_EQ(first.find("secret1"), std::string::npos);

  EXPECT_TRUE(PasswordMatches("secret1", first));
  EXPECT_TRUE(PasswordMatches("secret1", second));
  for (const char* wrong : {"secret", "secret12", "Secret1", "", "secret1 "}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(PasswordMatches(wrong, first));
  }
}

TEST(PasswordTest, NoHashOrABrokenOneNeverMatches) {
  std::string hash, error;
  ASSERT_TRUE(HashPassword("secret1", hash, error)) << error;
  const std::string cases[] = {
      "",
      "secret1",                            // a password stored as it is
      "*0",                                 // crypt's own failure mark
      hash.substr(0, hash.size() - 1),      // cut short
      hash.substr(0, hash.rfind('$') + 1),  // the setting without its hash
  };
  for (const std::string& stored : cases) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(PasswordMatches("secret1", stored));
    EXPECT_FALSE(PasswordMatches("", stored));
  }
  EXPECT_FALSE(PasswordMatches(std::string("secret1\0x", 9), hash));
}

}  // namespace
}  // namespace nuvarion::board
