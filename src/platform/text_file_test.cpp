#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::platform {
namespace {

using nuvarion::testing::TempDir;
using nuvarion::testing::Visible;

std::string ByChar(const std::string& path) {
  TextFile in;
  EXPECT_TRUE(in.Open(path, TextFile::Mode::kRead));
  std::string got;
  for (int c = in.GetChar(); !in.AtEnd(); c = in.GetChar())
    got += static_cast<char>(c);
  return got;
}

std::string ByBlock(const std::string& path, size_t block) {
  TextFile in;
  EXPECT_TRUE(in.Open(path, TextFile::Mode::kRead));
  std::string got, buf(block, '\0');
  while (size_t n = in.Read(buf.data(), block)) got.append(buf, 0, n);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(in.Read(buf.data(), block), 0u);
  return got;
}

// Bulk reads must see exactly what reading a character at a time sees,
// wherever the block boundaries fall inside CR LF pairs and before Ctrl-Z.
TEST(TextFileRead, BlocksTranslateExactlyLikeSingleCharacters) {
  const std::string inputs[] = {"",
                                "\r",
                                "\r\n",
                                "\n",
                                "\r\r\n",
                                "a\r\nb\rc\nd\x1Ahidden",
                                "\r\x1A",
                                "x\r\r\r\n\r",
                                "\x1A",
                                "ab\r",
                                std::string(70000, 'q') + "\r\n\r\nz"};
  TempDir dir;
  int i = 0;
  for (const std::string& bytes : inputs) {
    const std::string name = std::string("F").append(std::to_string(i++));
    dir.Write(name, bytes);
    const std::string expected = ByChar(dir.path() + name);
    for (size_t block : {1, 2, 3, 7, 4096, 65536}) {
      SCOPED_TRACE(Visible(bytes.substr(0, 20)) + " block " +
                   std::to_string(block));
      EXPECT_EQ(Visible(ByBlock(dir.path() + name, block)), Visible(expected));
    }
  }
}

TEST(TextFileRead, MixesWithGetChar) {
  TempDir dir;
  dir.Write("M", "ab\rc\r\nd");
  TextFile in;
  ASSERT_TRUE(in.Open(dir.path() + "M", TextFile::Mode::kRead));
  char buf[3];
  ASSERT_EQ(in.Read(buf, 3), 3u);  // "ab\r", with 'c' read ahead
  EXPECT_EQ(in.GetChar(), 'c');
  EXPECT_EQ(in.Read(buf, 3), 2u);
  EXPECT_EQ(std::string(buf, 2), "\nd");
}

TEST(TextFileWrite, LineEndsAcrossTheBlockBoundaryBecomeCrLf) {
  TempDir dir;
  TextFile out;
  ASSERT_TRUE(out.Open(dir.path() + "W", TextFile::Mode::kWrite));
  const std::string a(16383, 'a'), b(40000, 'b');
  out.Write(a + "\n" + b + "\n\n");
  out.PutChar('\n');
  ASSERT_TRUE(out.Close());
  EXPECT_TRUE(dir.Read("W") == a + "\r\n" + b + "\r\n\r\n\r\n");
}

}  // namespace
}  // namespace nuvarion::platform
