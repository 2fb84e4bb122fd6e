#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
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
  for (int c = in.GetChar(); !in.AtEnd(); c = in.GetChar())
    got += static_cast<char>(c);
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
  EXPECT_EQ(ResolveExisting(dir.path() + "text\\rules.txt"),
            dir.path() + "TEXT/Rules.TXT");
  EXPECT_TRUE(FileExists(dir.path() + "Text\\RULES.txt"));
  EXPECT_FALSE(FileExists(dir.path() + "text"));  // a directory is no file
  // A file created keeps the name it is given; its directory is matched.
  EXPECT_EQ(ResolveForCreate(dir.path() + "text\\NEW.TXT"),
            dir.path() + "TEXT/NEW.TXT");
  EXPECT_TRUE(DeleteFile(dir.path() + "TEXT\\RULES.TXT"));
  EXPECT_FALSE(FileExists(dir.path() + "TEXT/Rules.TXT"));
  EXPECT_FALSE(DeleteFile(dir.path() + "TEXT/Rules.TXT"));
}

// A folder holding one of every kind of entry, each under a name that every
// wildcard below would match if the kind did not keep it out.
class FindFirstFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("FILES/INFO.TXT", "i");
    dir_.Write("FILES/RULES", "r");
    dir_.Write("FILES/.hidden", "h");
    dir_.Write("FILES/.HIDDEN.TXT", "h");
    dir_.Write("FILES/SUBDIR.TXT/x", "");
    dir_.Write("FILES/FOLDER/x", "");
    ASSERT_EQ(::mkfifo((Files() + "FIFO.TXT").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("INFO.TXT", (Files() + "LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("FOLDER", (Files() + "DIRLINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("NOWHERE", (Files() + "DANGLING.TXT").c_str()), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s",
                  (Files() + "SOCK.TXT").c_str());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              0);
  }
  void TearDown() override { ::close(socket_); }
  std::string Files() const { return dir_.path() + "FILES/"; }

  TempDir dir_;
  int socket_ = -1;
};

TEST_F(FindFirstFolder, FindsOrdinaryFilesOnly) {
  // A link to an ordinary file is one; the other kinds never are.
  const std::vector<std::string> files = {
      Files() + "INFO.TXT", Files() + "LINK.TXT", Files() + "RULES"};
  for (const char* pattern : {"files\\*", "FILES\\*.*", "FILES/?*.*"}) {
    EXPECT_EQ(FindFiles(dir_.path() + pattern), files) << pattern;
  }
  EXPECT_EQ(
      FindFiles(dir_.path() + "FILES\\*.TXT"),
      (std::vector<std::string>{Files() + "INFO.TXT", Files() + "LINK.TXT"}));
  EXPECT_EQ(FindFiles(dir_.path() + "files\\rules."),
            (std::vector<std::string>{Files() + "RULES"}));
}

TEST_F(FindFirstFolder, OtherKindsAndDotNamesNeverMatch) {
  struct Case {
    const char* pattern;
    bool found;
  } cases[] = {
      {"files\\info.txt", true},
      {"FILES\\RULES.*", true},
      {"FILES\\RULES?", true},
      {"FILES\\*.", true},
      {"FILES\\.hidden", false},
      {"FILES\\.*", false},
      {"FILES\\.HIDDEN.TXT", false},
      {"FILES\\SUBDIR.TXT", false},
      {"FILES\\FOLDER", false},
      {"FILES\\FO*", false},
      {"FILES\\FIFO.TXT", false},
      {"FILES\\SOCK.*", false},
      {"FILES\\DIRLINK.TXT", false},
      {"FILES\\DANG*.TXT", false},
      {"FILES\\NONE.TXT", false},
      {"NODIR\\*.*", false},
      {"FILES\\", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirst(dir_.path() + c.pattern), c.found) << c.pattern;
    EXPECT_EQ(FindFiles(dir_.path() + c.pattern).empty(), !c.found)
        << c.pattern;
  }
}

TEST(FindFile, APlainNameIsANameNotAPattern) {
  TempDir dir;
  dir.Write("PEX/KALMIR.PEX", "k");
  dir.Write("PEX/SUB/x", "");
  EXPECT_EQ(FindFile(dir.path() + "pex\\kalmir.pex"),
            dir.path() + "PEX/KALMIR.PEX");
  EXPECT_EQ(FindFile(dir.path() + "PEX/KALMIR.*"), "");
  EXPECT_EQ(FindFile(dir.path() + "PEX/KALMIR"), "");
  EXPECT_EQ(FindFile(dir.path() + "PEX/sub"), "");
}

TEST(DecimalValue, ConvertsLikeAtoi) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},
      {"  -3", -3},
      {"+7x", 7},
      {"abc", 0},
      {"", 0},
      {"0", 0},
      {"12ab", 12},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace nuvarion::platform
