// The scanner on posts the board made: the packets it leaves in the
// outbound, read at the offsets FTS-0001 gives, and the SENT marks.
#include "board/ftn/scanner.h"

#include <gtest/gtest.h>

#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board::ftn {
namespace {

uint16_t At16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}

class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() {
    dir_.Write("board.ini",
               "[Area 1]\nName = Test echo\nKind = echo\nBase = msgbase/test\n"
               "Tag = NUV.TEST\nOrigin = Board A\nLinks = 2:280/2\n"
               "[Area 2]\nName = Netmail\nKind = net\nBase = msgbase/net\n"
               "[Area 3]\nName = Local\nKind = local\nBase = msgbase/local\n"
               "[Link 2:280/2]\nPacketPassword = s3cret\n");
    dir_.Write("AKA.PRO", std::string("\x02\0\x18\x01\x01\0\0\0", 8));
    std::string error;
    EXPECT_TRUE(LoadBoardConfig(dir_.path(), config_, error)) << error;
  }

  void Post(int area, const std::string& subject, const std::string& body) {
    dir_.Write("node1/MSGTMP", body);
    MessageAreas areas(config_,
                       [](const std::string& l) { ADD_FAILURE() << l; });
    const std::string work = dir_.path() + "/node1/";
    const long n =
        area == 2
            ? areas.PostNetmail(std::string(40, 'F'), "Sysop", subject, area,
                                host::NetAddress{1, 234, 6, 0}, work)
            : areas.PostMessage("Ann", "All", subject, area, 0, work);
    ASSERT_GT(n, 0);
  }

  ScanResult RunScan() {
    log_.clear();
    return Scan(config_, [&](const std::string& l) { log_ += l + "\n"; });
  }

  uint32_t Attribute(const std::string& base) {
    jam::BaseReader reader;
    jam::Message m;
    std::string error;
    EXPECT_TRUE(reader.Open(dir_.path() + "/" + base, error)) << error;
    EXPECT_EQ(reader.Read(0, m, error), jam::BaseReader::Slot::kMessage);
    EXPECT_NE(m.header.date_processed == 0, (m.header.attribute & 0x10) != 0);
    return m.header.attribute;
  }

  testing::TempDir dir_;
  BoardConfig config_;
  std::string log_;
};

TEST_F(ScannerTest, EchomailGoesToTheLinkOnceAndIsMarkedSent) {
  Post(1, "Hello", "Hi there\r\n");
  Post(3, "Stays", "Local only\r\n");
  ScanResult r = RunScan();
  EXPECT_FALSE(r.failed) << log_;
  EXPECT_EQ(r.exported, 1u);
  EXPECT_EQ(log_, "ftn scan: area 1 (NUV.TEST): 1 message to 2:280/2\n");
  const std::string p = dir_.Read("outbound/01180002.out");
  ASSERT_GT(p.size(), 58u + 34u);
  EXPECT_EQ(At16(p, 0), 1);     // orig node
  EXPECT_EQ(At16(p, 2), 2);     // dest node
  EXPECT_EQ(At16(p, 20), 280);  // orig net
  EXPECT_EQ(p.substr(26, 8), std::string("s3cret\0\0", 8));
  EXPECT_EQ(At16(p, 44), 1);  // Type-2+
  EXPECT_EQ(At16(p, 58), 2);  // a packed message
  EXPECT_EQ(p.substr(p.size() - 2), std::string("\0\0", 2));
  const std::string text = p.substr(58 + 34 + 4 + 4 + 6);  // All, Ann, Hello
  EXPECT_EQ(p.substr(58 + 34, 14), std::string("All\0Ann\0Hello\0", 14));
  EXPECT_TRUE(text.starts_with("AREA:NUV.TEST\r\x01MSGID: 2:280/1 "))
      << testing::Visible(text);
  const std::string parts[] = {
      std::string("\r\x01PID: Nuvarion 2.20\xE1") + "1\r\x01" +
          "CHRS: CP437 2\r\x01TZUTC: ",
      std::string("\rHi there\r--- Nuvarion 2.20\xE1") +
          "1\r * Origin: Board A (2:280/1)\rSEEN-BY: 280/1 2\r\x01PATH: " +
          std::string("280/1\r\0\0\0", 9)};
  for (const std::string& part : parts) {
    EXPECT_NE(text.find(part), std::string::npos)
        << testing::Visible(part) << " in " << testing::Visible(text);
  }
  // FTS-4008 writes no "+" before an eastern zone.
  EXPECT_EQ(text.find("TZUTC: +"), std::string::npos);
  EXPECT_EQ(Attribute("msgbase/test") & 0x10, 0x10u);
  EXPECT_EQ(Attribute("msgbase/local") & 0x10, 0u);
  EXPECT_FALSE(dir_.Exists("outbound/01180002.bsy"));

  const std::string before = dir_.Read("outbound/01180002.out");
  r = RunScan();
  EXPECT_EQ(r.exported, 0u);
  EXPECT_EQ(dir_.Read("outbound/01180002.out"), before);
}

TEST_F(ScannerTest, NetmailGetsIntlAndGoesToItsDestination) {
  Post(2, "Net", "For you\r\n");
  EXPECT_FALSE(RunScan().failed) << log_;
  // 1:234/6 is in another zone than the board's 2: outbound.001/.
  const std::string p = dir_.Read("outbound.001/00ea0006.out");
  ASSERT_GT(p.size(), 60u);
  EXPECT_EQ(At16(p, 2), 6);
  EXPECT_EQ(At16(p, 22), 234);
  EXPECT_EQ(At16(p, 48), 1);  // dest zone
  // The name is cut to 35 bytes.
  EXPECT_NE(p.find(std::string("Sysop\0", 6) + std::string(35, 'F') + '\0' +
                   "Net\0\x01INTL 1:234/6 2:280/1\r"),
            std::string::npos)
      << testing::Visible(p);
}

TEST_F(ScannerTest, ABusyNodeSendsNothingAndMarksNothing) {
  config_.lock_wait_seconds = 0;
  Post(1, "Hello", "Hi there\r\n");
  dir_.Write("outbound/01180002.bsy", "4711\n");  // a mailer at work
  const ScanResult r = RunScan();
  EXPECT_TRUE(r.failed);
  EXPECT_NE(log_.find("01180002.bsy is held by another program"),
            std::string::npos)
      << log_;
  EXPECT_FALSE(dir_.Exists("outbound/01180002.out"));
  EXPECT_EQ(Attribute("msgbase/test") & 0x10, 0u);
  EXPECT_EQ(dir_.Read("outbound/01180002.bsy"), "4711\n");
}

}  // namespace
}  // namespace nuvarion::board::ftn
