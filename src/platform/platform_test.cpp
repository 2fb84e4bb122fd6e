#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/decimal.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::platform {
namespace {

using nuvarion::testing::TempDir;

TEST(TextFile, WritesCrLfAndReadsLineEndsAsOneCharacterUpToCtrlZ) {
  TempDir dir;
  TextFile out;
  ASSERT_TRUE(out.Open(dir.path() + "A.TXT", TextFile::Mode::kWrite));
  out.Write("one\ntwo\n");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(dir.Read("A.TXT"), "one\r\ntwo\r\n");

  dir.Write("B.TXT", "a\r\nb\rc\nd\x1Ahidden");
  TextFile in;
  ASSERT_TRUE(in.Open(dir.path() + "B.TXT", TextFile::Mode::kRead));
  std::string got;
  for (int c = in.GetChar(); !in.AtEnd(); c = in.GetChar()) got += static_cast<char>(c);
  EXPECT_EQ(got, "a\nb\rc\nd");
}

TEST(TextFile, WriteErrorsAreReportedByClose) {
  TextFile out;
  ASSERT_TRUE(out.Open("/dev/full", TextFile::Mode::kWrite));
  out.Write(std::string(100000, 'x'));
  EXPECT_FALSE(out.Close());
}

TEST(TextFile, DirectoryIsNotAReadableFile) {
  TempDir dir;
  TextFile in;
  EXPECT_FALSE(in.Open(dir.path(), TextFile::Mode::kRead));
  std::string bytes;
  EXPECT_FALSE(ReadBinaryFile(dir.path(), bytes));
}

TEST(DosPath, BackslashesAndLetterCaseFallBack) {
  TempDir dir;
  dir.Write("TEXT/Rules.TXT", "r");
  EXPECT_EQ(ResolveExisting(dir.path() + "text\\rules.txt"), dir.path() + "TEXT/Rules.TXT");
  EXPECT_TRUE(FileExists(dir.path() + "Text\\RULES.txt"));
  EXPECT_FALSE(FileExists(dir.path() + "text"));  // a directory is no file
  // A file created keeps the name it is given; its directory is matched.
  EXPECT_EQ(ResolveForCreate(dir.path() + "text\\NEW.TXT"), dir.path() + "TEXT/NEW.TXT");
  EXPECT_TRUE(DeleteFile(dir.path() + "TEXT\\RULES.TXT"));
  EXPECT_FALSE(FileExists(dir.path() + "TEXT/Rules.TXT"));
  EXPECT_FALSE(DeleteFile(dir.path() + "TEXT/Rules.TXT"));
}

TEST(FindFirst, OrdinaryFilesOnly) {
  TempDir dir;
  dir.Write("FILES/INFO.TXT", "i");
  dir.Write("FILES/.hidden", "h");
  dir.Write("FILES/SUBDIR/x", "");
  const std::string sock = dir.path() + "FILES/SOCK";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case { const char* pattern; bool found; } cases[] = {
      {"files\\info.txt", true}, {"FILES\\*.TXT", true}, {"FILES\\*.*", true},
      {"FILES\\.hidden", false}, {"FILES\\.*", false},   {"FILES\\SUBDIR", false},
      {"FILES\\SOCK", false},    {"FILES\\NONE.TXT", false}, {"NODIR\\*.*", false},
      {"FILES\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirst(dir.path() + c.pattern), c.found) << c.pattern;
  }
  ::close(fd);
}

TEST(DecimalValue, ConvertsLikeAtoi) {
  struct Case { const char* text; int value; } cases[] = {
      {"42", 42}, {"  -3", -3}, {"+7x", 7}, {"abc", 0}, {"", 0},
      {"0", 0},   {"12ab", 12}, {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace nuvarion::platform
