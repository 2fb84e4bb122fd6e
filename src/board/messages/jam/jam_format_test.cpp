#include "board/messages/jam/jam_format.h"

#include <gtest/gtest.h>

#include "board/messages/jam/jam_crc.h"

namespace nuvarion::board::jam {
namespace {

uint32_t U32At(std::string_view b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(b[off + i])) << (8 * i);
  return v;
}

TEST(JamCrcTest, CheckValues) {
  const struct {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"123456789", 0x340BC6D9}, {"all", 0xC4E78E22},
      {"All", 0xC4E78E22},  // A-Z are lowered before hashing
      {"ALL", 0xC4E78E22},       {"", 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(JamCrc(c.text), c.crc) << c.text;
  // Only A-Z are lowered: a high byte keeps its value.
  EXPECT_NE(JamCrc("\x8E"), JamCrc("\x84"));  // CP437 Ä and ä
}

TEST(JamFormatTest, FixedHeaderFieldsAtTheirOffsets) {
  FixedHeader h;
  h.date_created = 0x01020304;
  h.mod_counter = 7;
  h.active_msgs = 9;
  h.base_msg_num = 500;
  auto block = EncodeFixedHeader(h);
  std::string_view b(reinterpret_cast<const char*>(block.data()), block.size());
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(b.substr(0, 4), std::string_view("JAM\0", 4));
  EXPECT_EQ(U32At(b, 4), 0x01020304u);
  EXPECT_EQ(U32At(b, 8), 7u);
  EXPECT_EQ(U32At(b, 12), 9u);
  EXPECT_EQ(U32At(b, 16), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(b, 20), 500u);
  EXPECT_EQ(b.substr(24).find_first_not_of('\0'), std::string_view::npos);

  FixedHeader back;
  ASSERT_TRUE(DecodeFixedHeader(b, back));
  EXPECT_EQ(back.base_msg_num, 500u);
  EXPECT_EQ(back.mod_counter, 7u);
  EXPECT_FALSE(DecodeFixedHeader(b.substr(0, 1023), back));
  std::string bad(b);
  bad[3] = 'X';
  EXPECT_FALSE(DecodeFixedHeader(bad, back));
}

TEST(JamFormatTest, MessageHeaderAndSubfieldsFieldByField) {
  MessageHeader h;
  h.msgid_crc = 0x11111111;
  h.date_written = 0x22222222;
  h.message_number = 42;
  h.attribute = attribute::kLocal | attribute::kTypeEcho;
  h.text_offset = 0x33;
  h.text_length = 0x44;
  h.subfield_len = 999;  // recomputed from the subfields
  const std::vector<Subfield> fields = {
      {subfield::kSenderName, "Sysop"},
      {subfield::kFtsKludge, "CHRS: CP437 2"}};
  const std::string b = EncodeMessageHeader(h, fields);
  ASSERT_EQ(b.size(), 76u + 8 + 5 + 8 + 13);
  EXPECT_EQ(b.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(b.substr(4, 4), std::string("\x01\0\0\0", 4));  // revision 1
  EXPECT_EQ(U32At(b, 8), 8u + 5 + 8 + 13);
  EXPECT_EQ(U32At(b, 16), 0x11111111u);
  EXPECT_EQ(U32At(b, 20), 0xFFFFFFFFu);  // no REPLY
  EXPECT_EQ(U32At(b, 36), 0x22222222u);
  EXPECT_EQ(U32At(b, 48), 42u);
  EXPECT_EQ(U32At(b, 52), 0x01000001u);
  EXPECT_EQ(U32At(b, 60), 0x33u);
  EXPECT_EQ(U32At(b, 64), 0x44u);
  EXPECT_EQ(U32At(b, 68), 0xFFFFFFFFu);
  // Subfield head: low id, high id 0, length; then the bytes, no zero.
  EXPECT_EQ(b.substr(76, 13), std::string("\x02\0\0\0\x05\0\0\0Sysop", 13));
  EXPECT_EQ(b.substr(89, 8), std::string("\xD0\x07\0\0\x0D\0\0\0", 8));

  MessageHeader back;
  ASSERT_TRUE(DecodeMessageHeader(b, back));
  EXPECT_EQ(back.message_number, 42u);
  EXPECT_EQ(back.subfield_len, 34u);
  EXPECT_EQ(back.text_length, 0x44u);
  std::vector<Subfield> fields_back;
  ASSERT_TRUE(DecodeSubfields(std::string_view(b).substr(76), fields_back));
  EXPECT_EQ(fields_back, fields);
  // A subfield that claims more bytes than there are is damage, not data.
  EXPECT_FALSE(
      DecodeSubfields(std::string_view(b).substr(76, 20), fields_back));
  EXPECT_FALSE(DecodeSubfields(std::string_view(b).substr(76, 4), fields_back));
}

TEST(JamFormatTest, IndexRecord) {
  auto r = EncodeIndexRecord({0xC4E78E22, 1024});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), 8),
            std::string("\x22\x8E\xE7\xC4\x00\x04\x00\x00", 8));
  EXPECT_EQ(DecodeIndexRecord(r.data()).header_offset, 1024u);
  auto empty = EncodeIndexRecord({});
  EXPECT_TRUE(DecodeIndexRecord(empty.data()).IsEmpty());
}

}  // namespace
}  // namespace nuvarion::board::jam
