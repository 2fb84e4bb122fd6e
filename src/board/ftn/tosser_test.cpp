// The tosser on packets built by hand (tests/support/hand_packet.h): what
// it stores, what it refuses and keeps whole, what it drops as a dupe and
// what it sends on.
#include "board/ftn/tosser.h"

#include <gtest/gtest.h>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "tests/support/hand_packet.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board::ftn {
namespace {

using testing::HandAddress;
using testing::HandEnd;
using testing::HandHeader;
using testing::HandMessage;

constexpr HandAddress kUs{2, 280, 1}, kLinkB{2, 280, 2}, kLinkC{2, 280, 3},
    kStranger{2, 280, 9};

const char kEcho[] =
    "AREA:NUV.TEST\r\x01MSGID: 2:280/2 0000abcd\r\x01"
    "CHRS: CP437 2\r\x01TZUTC: 0100\r\x01NUVARION-ABOUT: \x80"
    "elik \xA5"
    "and\xA3\rHello there\r--- Other\r * Origin: Board B (2:280/2)\r"
    "SEEN-BY: 280/2\r\x01PATH: 280/2\r";

class TosserTest : public ::testing::Test {
 protected:
  TosserTest() {
    dir_.Write("board.ini",
               "[Area 1]\nName = Test echo\nKind = echo\nBase = msgbase/test\n"
               "Tag = NUV.TEST\nLinks = 2:280/2 2:280/3\n"
               "[Area 2]\nName = Netmail\nKind = net\nBase = msgbase/net\n"
               "[FidoNet]\n"
               "[Link 2:280/2]\nPacketPassword = s3cret\n"
               "[Link 2:280/3]\nPacketPassword = other\n");
    dir_.Write("AKA.PRO", std::string("\x02\0\x18\x01\x01\0\0\0", 8));
    std::string error;
    EXPECT_TRUE(LoadBoardConfig(dir_.path(), config_, error)) << error;
  }

  void Inbound(const std::string& name, const std::string& bytes) {
    dir_.Write("inbound/" + name, bytes);
  }

  TossResult RunToss() {
    log_.clear();
    return Toss(config_, [&](const std::string& l) { log_ += l + "\n"; });
  }

  std::vector<jam::Message> Stored(const std::string& base) {
    std::vector<jam::Message> out;
    if (!dir_.Exists(base + ".jhr")) return out;
    jam::BaseReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(dir_.path() + "/" + base, error)) << error;
    for (size_t i = 0; i < reader.size(); ++i) {
      jam::Message m;
      EXPECT_EQ(reader.Read(i, m, error), jam::BaseReader::Slot::kMessage);
      out.push_back(m);
    }
    return out;
  }

  static std::vector<std::string> All(const jam::Message& m, uint16_t id) {
    std::vector<std::string> out;
    for (const jam::Subfield& s : m.subfields) {
      if (s.id == id) out.push_back(s.data);
    }
    return out;
  }

  testing::TempDir dir_;
  BoardConfig config_;
  std::string log_;
};

TEST_F(TosserTest, StoresEchomailWithItsSubfieldsAndSendsItOn) {
  Inbound("0001.pkt", HandHeader(kLinkB, kUs, "S3CRET") +
                          HandMessage(kLinkB, kUs, "All", "Ann", "Hi", kEcho) +
                          HandEnd());
  const TossResult r = RunToss();
  EXPECT_FALSE(r.failed) << log_;
  EXPECT_FALSE(dir_.Exists("inbound/0001.pkt"));
  const auto stored = Stored("msgbase/test");
  ASSERT_EQ(stored.size(), 1u) << log_;
  const jam::Message& m = stored[0];
  EXPECT_EQ(*m.Find(jam::subfield::kOAddress), "2:280/2");
  EXPECT_EQ(*m.Find(jam::subfield::kSenderName), "Ann");
  EXPECT_EQ(*m.Find(jam::subfield::kMsgId), "2:280/2 0000abcd");
  EXPECT_EQ(*m.Find(jam::subfield::kTzUtcInfo), "+0100");
  EXPECT_EQ(All(m, jam::subfield::kFtsKludge),
            (std::vector<std::string>{"CHRS: CP437 2",
                                      "NUVARION-ABOUT: \x80"
                                      "elik \xA5"
                                      "and\xA3"}));
  EXPECT_EQ(All(m, 2001), std::vector<std::string>{"280/1 2 3"});
  EXPECT_EQ(All(m, 2002), std::vector<std::string>{"280/2 1"});
  EXPECT_EQ(m.text, "Hello there\r--- Other\r * Origin: Board B (2:280/2)\r");
  // TYPEECHO, not LOCAL: the scanner never sends it again.
  EXPECT_EQ(m.header.attribute, 0x01000000u);
  // CRC-32 of "2:280/2 0000abcd" as JAM computes it (lower-cased bytes,
  // no final inversion).
  EXPECT_EQ(m.header.msgid_crc, 0x721F700Cu);

  // Sent on to 2:280/3, which had not seen it, with its password.
  const std::string out = dir_.Read("outbound/01180003.out");
  ASSERT_GT(out.size(), 60u);
  EXPECT_EQ(out.substr(26, 8), std::string("other\0\0\0", 8));
  EXPECT_NE(out.find("SEEN-BY: 280/1 2 3\r\x01PATH: 280/2 1\r"),
            std::string::npos)
      << testing::Visible(out);
  EXPECT_NE(out.find("AREA:NUV.TEST\r"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("outbound/01180002.out"));  // where it came from
  EXPECT_FALSE(dir_.Exists("outbound/01180003.bsy"));
}

TEST_F(TosserTest, APacketTossedTwiceIsStoredOnce) {
  const std::string packet =
      HandHeader(kLinkB, kUs, "s3cret") +
      HandMessage(kLinkB, kUs, "All", "Ann", "Hi", kEcho) +
      HandMessage(kLinkB, kUs, "All", "Ann", "Hi", kEcho) + HandEnd();
  Inbound("0001.pkt", packet);
  EXPECT_FALSE(RunToss().failed) << log_;
  Inbound("0002.pkt", packet);
  const TossResult r = RunToss();
  EXPECT_FALSE(r.failed) << log_;
  EXPECT_EQ(r.dupes, 2u);
  EXPECT_EQ(Stored("msgbase/test").size(), 1u);
}

TEST_F(TosserTest, NetmailForTheBoardGoesToItsNetArea) {
  Inbound("0001.pkt",
          HandHeader(kLinkB, kUs, "s3cret") +
              HandMessage(kLinkB, kUs, "Sysop", "Ann", "Private",
                          "\x01INTL 2:280/1 2:280/2\r\x01"
                          "FMPT 4\r\x01MSGID: 2:280/2.4 1\rFor you\r",
                          1) +
              HandEnd());
  EXPECT_FALSE(RunToss().failed) << log_;
  const auto stored = Stored("msgbase/net");
  ASSERT_EQ(stored.size(), 1u) << log_;
  EXPECT_EQ(*stored[0].Find(jam::subfield::kOAddress), "2:280/2.4");
  EXPECT_EQ(*stored[0].Find(jam::subfield::kDAddress), "2:280/1");
  EXPECT_EQ(stored[0].text, "For you\r");
  EXPECT_EQ(stored[0].header.attribute, 0x02000004u);  // TYPENET, PRIVATE
}

TEST_F(TosserTest, BadPacketsAreKeptWholeAndNamed) {
  std::string fresh = kEcho;  // not a dupe of the good packet's
  fresh.replace(fresh.find("0000abcd"), 8, "0000beef");
  const std::string good_message =
      HandMessage(kLinkB, kUs, "All", "Ann", "Hi", fresh);
  const std::string whole =
      HandHeader(kLinkB, kUs, "s3cret") +
      HandMessage(kLinkB, kUs, "All", "Ann", "Hi", kEcho) + HandEnd();
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"unknown link",
       HandHeader(kStranger, kUs, "") +
           HandMessage(kStranger, kUs, "All", "Ann", "Hi", kEcho) + HandEnd(),
       "it is from 2:280/9, which is no link"},
      {"wrong password",
       HandHeader(kLinkB, kUs, "guess") + good_message + HandEnd(),
       "it is from 2:280/2 with the wrong packet password"},
      {"another board's",
       HandHeader(kLinkB, kLinkC, "s3cret") + good_message + HandEnd(),
       "it is addressed to 2:280/3, which is none of the board's addresses"},
      {"cut short", whole.substr(0, whole.size() - 30),
       "it is cut short at byte " + std::to_string(whole.size() - 30)},
      // A good message, then something that is none.
      {"malformed",
       HandHeader(kLinkB, kUs, "s3cret") + good_message + "\x07" + HandEnd(),
       "it holds no packed message at byte " +
           std::to_string(58 + good_message.size()) + " (type 7)"},
  };
  // One good packet first: the bad ones must leave its base as it is.
  Inbound("good.pkt", whole);
  ASSERT_FALSE(RunToss().failed) << log_;
  const std::string jhr = dir_.Read("msgbase/test.jhr"),
                    jdt = dir_.Read("msgbase/test.jdt"),
                    jdx = dir_.Read("msgbase/test.jdx"),
                    out = dir_.Read("outbound/01180003.out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Inbound("bad.pkt", c.bytes);
    const TossResult r = RunToss();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(log_, "ftn toss: inbound/bad.pkt: " + c.why +
                        "; nothing of it is stored, it is kept as "
                        "inbound/bad/bad.pkt\n");
    EXPECT_EQ(dir_.Read("inbound/bad/bad.pkt"), c.bytes);
    EXPECT_FALSE(dir_.Exists("inbound/bad.pkt"));
    EXPECT_TRUE(dir_.Read("msgbase/test.jhr") == jhr);
    EXPECT_TRUE(dir_.Read("msgbase/test.jdt") == jdt);
    EXPECT_TRUE(dir_.Read("msgbase/test.jdx") == jdx);
    EXPECT_TRUE(dir_.Read("outbound/01180003.out") == out);
    std::remove((dir_.path() + "/inbound/bad/bad.pkt").c_str());
  }
}

TEST_F(TosserTest, AMessageForAnAreaNotCarriedIsKeptAndTheRestStored) {
  std::string other = kEcho;
  other.replace(5, 8, "NOT.HERE");
  Inbound("0001.pkt",
          HandHeader(kLinkB, kUs, "s3cret") +
              HandMessage(kLinkB, kUs, "All", "Ann", "Lost", other) +
              HandMessage(kLinkB, kUs, "All", "Ann", "Hi", kEcho) + HandEnd());
  const TossResult r = RunToss();
  EXPECT_TRUE(r.failed);
  EXPECT_NE(log_.find("ftn toss: inbound/0001.pkt: a message for area "
                      "NOT.HERE, which the board does not carry; kept in "
                      "inbound/bad/0001.pkt\n"),
            std::string::npos)
      << log_;
  EXPECT_EQ(Stored("msgbase/test").size(), 1u);
  const std::string kept = dir_.Read("inbound/bad/0001.pkt");
  EXPECT_NE(kept.find("AREA:NOT.HERE"), std::string::npos);
  EXPECT_EQ(kept.find("AREA:NUV.TEST"), std::string::npos);
}

}  // namespace
}  // namespace nuvarion::board::ftn
