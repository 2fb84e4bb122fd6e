// Code page 437 forms of the names that arrive as UTF-8.
#include "board/common/cp437.h"

#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

TEST(Utf8ToCp437, NamesFromTheCommandLine) {
  struct Case {
    const char* utf8;
    bool ok;
    const char* cp437;
  } cases[] = {
      {"Ann Caller", true, "Ann Caller"},
      {"J\xC3\xBCrgen", true, "J\x81rgen"},
      {"Stra\xC3\x9F"
       "e",
       true,
       "Stra\xE1"
       "e"},
      {"tab\there", false, ""},
      {"esc\x1b[2J", false, ""},
      {"del\x7F", false, ""},           // ASCII, but no character of a name
      {"\xF0\x9F\x98\x80", false, ""},  // no code page 437 form
      {"\xC3", false, ""},              // cut short
      {"\xC0\xAF", false, ""},          // overlong
      {"\xED\xA0\x80", false, ""},      // surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(out, c.cp437);
    }
  }
}

// A name the module holds in code page 437 (as every name from a sysop's file
// is) finds the folder on disk under its code page 437 name or its UTF-8
// form, in any letter case; the name as written wins when both exist.
TEST(Cp437Names, FindTheirUtf8FormOnDisk) {
  const struct {
    const char* on_disk;  // created, relative to the temporary folder
    const char* named;    // as the module names it (code page 437)
    const char* found;    // what it resolves to ("" for as named)
  } cases[] = {
      {"t\xC3\xA9xt/W.TXT", "t\x82xt\\W.TXT", "t\xC3\xA9xt/W.TXT"},
      {"T\xC3\xA9XT/W.TXT", "t\x82xt\\w.txt", "T\xC3\xA9XT/W.TXT"},
      {"t\x82xt/W.TXT", "t\x82xt\\W.TXT", "t\x82xt/W.TXT"},
      {"p\xC3\xABx/DIALCHEK.PEX", "p\x89x\\DIALCHEK.PEX",
       "p\xC3\xABx/DIALCHEK.PEX"},
      {"a/\xC3\xBC.txt", "a\\\x81.txt", "a/\xC3\xBC.txt"},
      // ASCII has one spelling; a name that matches nothing stays as named.
      {"text/W.TXT", "t\x82xt\\W.TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    testing::TempDir dir;
    dir.Write(c.on_disk, "x");
    const std::string want =
        dir.path() +
        (c.found[0] != '\0' ? c.found : platform::ToPosix(c.named));
    EXPECT_EQ(platform::ResolveExisting(dir.path() + c.named), want);
  }
  // Both spellings on disk: the one as written.
  testing::TempDir both;
  both.Write("t\x82xt/W.TXT", "cp437");
  both.Write("t\xC3\xA9xt/W.TXT", "utf8");
  EXPECT_EQ(platform::ResolveExisting(both.path() + "t\x82xt\\W.TXT"),
            both.path() + "t\x82xt/W.TXT");
  // A file to create in a UTF-8 folder, under a name only its UTF-8 form has.
  testing::TempDir create;
  create.Write("t\xC3\xA9xt/\xC3\xBC.TXT", "x");
  EXPECT_EQ(platform::ResolveForCreate(create.path() + "t\x82xt\\NEW.TXT"),
            create.path() + "t\xC3\xA9xt/NEW.TXT");
  EXPECT_EQ(platform::ResolveForCreate(create.path() + "t\x82xt\\\x81.TXT"),
            create.path() + "t\xC3\xA9xt/\xC3\xBC.TXT");
}

}  // namespace
}  // namespace nuvarion::board
