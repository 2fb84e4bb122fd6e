// The board's INI reader.
#include "board/config/ini_file.h"

#include <gtest/gtest.h>

namespace nuvarion::board {
namespace {

TEST(IniFile, SyntaxAndLookup) {
  IniFile ini = IniFile::Parse(
      "; comment\r\n"
      "  MSGAREA =  3  \r\n"
      "[Section]\r\n"
      "msgarea=lower case is another key\r\n"
      "MSGAREA=second occurrence loses\r\n"
      "EMPTY=\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "VALUE=a=b ; not a comment\r\n"
      "\x1A"
      "AFTER=ctrl-z\r\n");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"MSGAREA", "3"},
      {"msgarea", "lower case is another key"},
      {"EMPTY", ""},
      {"VALUE", "a=b ; not a comment"},
      {"AFTER", nullptr},
      {"Msgarea", nullptr},
      {"no equals sign", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string* v = ini.Find(c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(v, nullptr) << c.key;
    } else {
      ASSERT_NE(v, nullptr) << c.key;
      EXPECT_EQ(*v, c.value);
    }
  }
  ASSERT_NE(ini.Find("Section", "EMPTY"), nullptr);
  EXPECT_EQ(ini.Find("Section", "MSGAREA")->c_str(),
            std::string("second occurrence loses"));
}

}  // namespace
}  // namespace nuvarion::board
