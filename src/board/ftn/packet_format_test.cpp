// The packet layout against FTS-0001 and FSC-0048, offsets and widths
// written as the documents give them; and the reader's refusals, each of a
// packet a little off.
#include "board/ftn/packet_format.h"

#include <gtest/gtest.h>

#include "board/ftn/packet_reader.h"
#include "board/ftn/packet_writer.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board::ftn {
namespace {

uint16_t At16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}

PacketHeader SampleHeader() {
  PacketHeader h;
  h.orig = {2, 280, 1, 0};
  h.dest = {1, 234, 6, 7};
  h.year = 2026;
  h.month = 11;
  h.day = 25;
  h.hour = 16;
  h.minute = 40;
  h.second = 9;
  h.password = "s3cret";
  return h;
}

TEST(PacketFormatTest, HeaderFieldsSitWhereFsc0048PutsThem) {
  const std::string b = EncodePacketHeader(SampleHeader());
  ASSERT_EQ(b.size(), 58u);
  const struct {
    size_t offset;
    uint16_t value;
  } fields[] = {{0, 1},       {2, 6},   {4, 2026}, {6, 11}, {8, 25},
                {10, 16},     {12, 40}, {14, 9},   {18, 2}, {20, 280},
                {22, 234},    {34, 2},  {36, 1},   {38, 0}, {40, 0x0100},
                {44, 0x0001}, {46, 2},  {48, 1},   {50, 0}, {52, 7}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(At16(b, f.offset), f.value);
  }
  EXPECT_EQ(b.substr(26, 8), std::string("s3cret\0\0", 8));
}

TEST(PacketFormatTest, PackedMessageIsLaidOutFieldByField) {
  PackedMessage m;
  m.orig_node = 1;
  m.dest_node = 6;
  m.orig_net = 280;
  m.dest_net = 234;
  m.attribute = 1;
  m.date_time = "25 Dec 26  16:40:09";
  m.to = "All";
  m.from = std::string(40, 'F');     // cut to 35
  m.subject = std::string(80, 'S');  // cut to 71
  m.text = "AREA:TEST\rHi\r";
  std::string b;
  AppendPackedMessage(b, m);
  const std::string expected =
      std::string("\x02\x00\x01\x00\x06\x00\x18\x01\xEA\x00\x01\x00\x00\x00",
                  14) +
      std::string("25 Dec 26  16:40:09\0", 20) + std::string("All\0", 4) +
      std::string(35, 'F') + '\0' + std::string(71, 'S') + '\0' +
      std::string("AREA:TEST\rHi\r\0", 14);
  EXPECT_EQ(testing::Visible(b), testing::Visible(expected));
}

TEST(PacketFormatTest, DateTimeBothWays) {
  // 2026-12-25 16:40:09 as seconds since 1970.
  EXPECT_EQ(FtsDateTime(1798216809), "25 Dec 26  16:40:09");
  uint32_t stamp = 0;
  ASSERT_TRUE(ParseFtsDateTime("25 Dec 26  16:40:09", stamp));
  EXPECT_EQ(stamp, 1798216809u);
  ASSERT_TRUE(ParseFtsDateTime("05 Jan 99  00:00:00", stamp));
  EXPECT_EQ(stamp, 915494400u);
  for (const char* bad : {"25 Dez 26  16:40:09", "32 Dec 26  16:40:09",
                          "25 Dec 26 16:40:09", "25 Dec 26  24:00:00", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseFtsDateTime(bad, stamp));
  }
}

// A packet by hand: header, one message, the closing 0.
std::string OneMessagePacket() {
  std::string b = EncodePacketHeader(SampleHeader());
  PackedMessage m;
  m.date_time = "25 Dec 26  16:40:09";
  m.to = "All";
  m.from = "Sysop";
  m.subject = "Hello";
  m.text = "AREA:TEST\rHi\r";
  AppendPackedMessage(b, m);
  return b + std::string("\0\0", 2);
}

TEST(PacketReaderTest, ReadsHeaderAndMessages) {
  testing::TempDir dir;
  dir.Write("a.pkt", OneMessagePacket());
  PacketReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.path() + "/a.pkt", error)) << error;
  EXPECT_EQ(reader.header().orig, (host::NetAddress{2, 280, 1, 0}));
  EXPECT_EQ(reader.header().dest, (host::NetAddress{1, 234, 6, 7}));
  EXPECT_EQ(reader.header().password, "s3cret");
  PackedMessage m;
  ASSERT_EQ(reader.Read(m, error), PacketReader::Next::kMessage) << error;
  EXPECT_EQ(m.from, "Sysop");
  EXPECT_EQ(m.subject, "Hello");
  EXPECT_EQ(m.text, "AREA:TEST\rHi\r");
  EXPECT_EQ(reader.Read(m, error), PacketReader::Next::kEnd) << error;
}

TEST(PacketReaderTest, RefusesPacketsThatAreOff) {
  const std::string good = OneMessagePacket();
  const size_t message = 58;
  std::string bad_type = good;
  bad_type[18] = 3;
  std::string bad_message = good;
  bad_message[message] = 1;
  std::string long_to = good.substr(0, message + 34) + std::string(40, 'T') +
                        good.substr(message + 34);
  const struct {
    const char* name;
    std::string bytes;
    bool opens;
    std::string error;
  } cases[] = {
      {"short header", good.substr(0, 40), false, "it is cut short at byte 40"},
      {"type 3", bad_type, false, "it is no Type-2 packet (type 3)"},
      {"no closing 0", good.substr(0, good.size() - 2), true,
       "it is cut short at byte " + std::to_string(good.size() - 2)},
      {"cut in the text", good.substr(0, good.size() - 6), true,
       "it is cut short at byte " + std::to_string(good.size() - 6)},
      {"message type 1", bad_message, true,
       "it holds no packed message at byte 58 (type 1)"},
      {"To of 40 bytes", long_to, true, "its To at byte 92 runs past 35 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.Write("a.pkt", c.bytes);
    PacketReader reader;
    std::string error;
    const bool opened = reader.Open(dir.path() + "/a.pkt", error);
    ASSERT_EQ(opened, c.opens) << error;
    if (opened) {
      PackedMessage m;
      PacketReader::Next next;
      while ((next = reader.Read(m, error)) == PacketReader::Next::kMessage) {
      }
      EXPECT_EQ(next, PacketReader::Next::kBad);
    }
    EXPECT_EQ(error, c.error);
  }
}

TEST(PacketWriterTest, AddsToAPacketWaitingAndUndoesWhenNotFinished) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/0118000a.out";
  std::string error;
  PackedMessage m;
  m.date_time = "25 Dec 26  16:40:09";
  m.to = "All";
  m.from = "Sysop";
  m.subject = "Hello";
  m.text = "AREA:TEST\rHi\r";
  {
    PacketWriter w;
    ASSERT_TRUE(w.Open(path, SampleHeader(), error)) << error;
    ASSERT_TRUE(w.Add(m, error));
    ASSERT_TRUE(w.Finish(error)) << error;
  }
  EXPECT_EQ(dir.Read("0118000a.out"), OneMessagePacket());
  {
    PacketWriter w;  // left unfinished: the packet is as it was
    ASSERT_TRUE(w.Open(path, SampleHeader(), error)) << error;
    ASSERT_TRUE(w.Add(m, error));
  }
  EXPECT_EQ(dir.Read("0118000a.out"), OneMessagePacket());
  {
    PacketWriter w;
    ASSERT_TRUE(w.Open(path, SampleHeader(), error)) << error;
    ASSERT_TRUE(w.Add(m, error));
    ASSERT_TRUE(w.Finish(error)) << error;
  }
  const std::string one = OneMessagePacket();
  const std::string body = one.substr(58, one.size() - 60);
  EXPECT_EQ(dir.Read("0118000a.out"),
            one.substr(0, one.size() - 2) + body + std::string("\0\0", 2));
  {
    PacketWriter w;  // a new packet left unfinished is removed
    ASSERT_TRUE(w.Open(dir.path() + "/new.out", SampleHeader(), error));
    ASSERT_TRUE(w.Add(m, error));
  }
  EXPECT_FALSE(dir.Exists("new.out"));
}

}  // namespace
}  // namespace nuvarion::board::ftn
