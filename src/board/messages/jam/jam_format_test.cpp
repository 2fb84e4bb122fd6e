#include "board/messages/jam/jam_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/jam/jam_crc.h"
#include "board/messages/message_areas.h"
#include "tests/support/scripted_host.h"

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

// The layout of what the board writes, byte by byte: every offset, width,
// id and bit below is the JAM format's number, written here as a literal,
// so that a constant changed in jam_format.h (which the board's writer and
// reader would both follow) is caught here and not only by the real peers.

uint16_t U16At(std::string_view b, size_t off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[off]) |
                               static_cast<uint8_t>(b[off + 1]) << 8);
}

// CRC-32 as JAM computes it, written apart from jam_crc.cpp: reflected
// polynomial EDB88320, start FFFFFFFF, no final inversion, A-Z lowered.
uint32_t FormatCrc(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return crc;
}

struct RawSubfield {
  uint16_t id;
  std::string data;
};

// The subfields in `b` from `off` to `end`, read by the format's 8-byte
// head (low id, high id, length); a high id other than 0 fails the test.
std::vector<RawSubfield> WalkSubfields(std::string_view b, size_t off,
                                       size_t end) {
  std::vector<RawSubfield> out;
  while (off < end) {
    EXPECT_LE(off + 8, end) << "a subfield head runs past the subfields";
    if (off + 8 > end) break;
    EXPECT_EQ(U16At(b, off + 2), 0u) << "high id at " << off;
    const uint32_t len = U32At(b, off + 4);
    EXPECT_LE(off + 8 + len, end) << "subfield at " << off;
    if (off + 8 + len > end) break;
    out.push_back({U16At(b, off), std::string(b.substr(off + 8, len))});
    off += 8 + len;
  }
  return out;
}

// The board's own posting path (MessageAreas) writing real files, with the
// local time zone set to one of half an hour west of UTC, so that the date
// and TZUTC fields show their sign and minutes.
class JamLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    ::setenv("TZ", "NST+3:30", 1);
    ::tzset();
    board_.Write("board.ini",
                 "[Area 1]\r\nName = Sysop\r\nKind = local\r\nBase = l\r\n"
                 "[Area 2]\r\nName = Echo\r\nKind = echo\r\nBase = e\r\n"
                 "[Area 3]\r\nName = Net\r\nKind = net\r\nBase = n\r\n");
    // AKA.PRO: 2:280/1 as four little-endian words.
    board_.Write("AKA.PRO", std::string("\x02\0\x18\x01\x01\0\0\0", 8));
    std::string error;
    ASSERT_TRUE(LoadBoardConfig(board_.path(), config_, error)) << error;
  }
  void TearDown() override {
    if (had_tz_) {
      ::setenv("TZ", old_tz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  long Post(int area, const std::string& body, bool netmail = false) {
    board_.Write("node1/MSGTMP", body);
    MessageAreas areas(config_,
                       [](const std::string& line) { ADD_FAILURE() << line; });
    const std::string work = board_.path() + "node1/";
    return netmail ? areas.PostNetmail("Nuvarion", "Alex Sysop", "New User",
                                       area, host::NetAddress{1, 2, 3, 4}, work)
                   : areas.PostMessage("Nuvarion", "Alex Sysop", "New User",
                                       area, 1, work);
  }

  testing::TempDir board_;
  BoardConfig config_;
  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(JamLayoutTest, PostedMessageLiesAtTheFormatsOffsets) {
  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  ASSERT_EQ(Post(1, "Line one\r\nLine two\r\n"), 1);
  const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
  const std::string jhr = board_.Read("l.jhr");
  const std::string jdt = board_.Read("l.jdt");
  const std::string jdx = board_.Read("l.jdx");
  // Local time is 3 h 30 min behind UTC here; JAM stores local stamps.
  const uint32_t west = 3 * 3600 + 30 * 60;

  // .jlr exists and is empty; .jdt holds the text with CR line ends alone.
  EXPECT_TRUE(board_.Exists("l.jlr"));
  EXPECT_EQ(board_.Read("l.jlr"), "");
  EXPECT_EQ(jdt, "Line one\rLine two\r");

  // The fixed header block: 1024 bytes.
  ASSERT_GT(jhr.size(), 1024u + 76u);
  EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_GE(U32At(jhr, 4), before - west);  // date created
  EXPECT_LE(U32At(jhr, 4), after - west);
  EXPECT_EQ(U32At(jhr, 8), 1u);            // modification counter
  EXPECT_EQ(U32At(jhr, 12), 1u);           // active messages
  EXPECT_EQ(U32At(jhr, 16), 0xFFFFFFFFu);  // no password
  EXPECT_EQ(U32At(jhr, 20), 1u);           // base message number
  EXPECT_EQ(jhr.substr(24, 1000), std::string(1000, '\0'));

  // The index: one 8-byte record, the lower-cased recipient's CRC and the
  // header's offset.
  ASSERT_EQ(jdx.size(), 8u);
  EXPECT_EQ(U32At(jdx, 0), FormatCrc("alex sysop"));
  EXPECT_EQ(U32At(jdx, 4), 1024u);

  // The message header: 76 bytes at 1024.
  const size_t h = 1024;
  EXPECT_EQ(jhr.substr(h + 0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(U16At(jhr, h + 4), 1u);                   // revision
  EXPECT_EQ(U16At(jhr, h + 6), 0u);                   // reserved
  EXPECT_EQ(U32At(jhr, h + 8), jhr.size() - h - 76);  // subfield length
  EXPECT_EQ(U32At(jhr, h + 12), 0u);                  // times read
  EXPECT_EQ(U32At(jhr, h + 20), 0xFFFFFFFFu);         // REPLY CRC
  EXPECT_EQ(U32At(jhr, h + 24), 0u);                  // reply to
  EXPECT_EQ(U32At(jhr, h + 28), 0u);                  // first reply
  EXPECT_EQ(U32At(jhr, h + 32), 0u);                  // next reply
  const uint32_t written = U32At(jhr, h + 36);        // date written
  EXPECT_GE(written, before - west);
  EXPECT_LE(written, after - west);
  EXPECT_EQ(U32At(jhr, h + 40), 0u);  // date received
  EXPECT_EQ(U32At(jhr, h + 44), 0u);  // date processed
  EXPECT_EQ(U32At(jhr, h + 48), 1u);  // message number
  // LOCAL 0x1, PRIVATE 0x4 (flag 1), TYPELOCAL 0x800000 (a local area).
  EXPECT_EQ(U32At(jhr, h + 52), 0x00800005u);
  EXPECT_EQ(U32At(jhr, h + 56), 0u);           // attribute 2
  EXPECT_EQ(U32At(jhr, h + 60), 0u);           // text offset
  EXPECT_EQ(U32At(jhr, h + 64), 18u);          // text length
  EXPECT_EQ(U32At(jhr, h + 68), 0xFFFFFFFFu);  // password CRC
  EXPECT_EQ(U32At(jhr, h + 72), 0u);           // cost

  // The subfields, in the order the board writes them.
  const std::vector<RawSubfield> fields =
      WalkSubfields(jhr, h + 76, jhr.size());
  ASSERT_EQ(fields.size(), 7u);
  const std::pair<uint16_t, const char*> expected[] = {
      {0, "2:280/1"},           // OADDRESS
      {2, "Nuvarion"},          // SENDERNAME
      {3, "Alex Sysop"},        // RECEIVERNAME
      {6, "New User"},          // SUBJECT
      {4, nullptr},             // MSGID, serial checked below
      {2000, "CHRS: CP437 2"},  // FTSKLUDGE
      {2004, "-0330"},          // TZUTCINFO
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].id, expected[i].first);
    if (expected[i].second != nullptr) {
      EXPECT_EQ(fields[i].data, expected[i].second);
    }
  }
  const std::string& msgid = fields[4].data;
  ASSERT_EQ(msgid.size(), 16u) << msgid;  // "2:280/1 " and 8 hex digits
  EXPECT_EQ(msgid.substr(0, 8), "2:280/1 ");
  EXPECT_EQ(msgid.find_first_not_of("0123456789abcdef", 8), std::string::npos)
      << msgid;
  EXPECT_EQ(U32At(jhr, h + 16), FormatCrc(msgid));  // MSGID CRC

  // A second post appends at each file's end and counts on.
  ASSERT_EQ(Post(1, "Two\r\n"), 2);
  const std::string jhr2 = board_.Read("l.jhr");
  const std::string jdx2 = board_.Read("l.jdx");
  EXPECT_EQ(board_.Read("l.jdt"), jdt + "Two\r");
  EXPECT_EQ(jhr2.substr(h, jhr.size() - h), jhr.substr(h));
  EXPECT_EQ(U32At(jhr2, 8), 2u);
  EXPECT_EQ(U32At(jhr2, 12), 2u);
  ASSERT_EQ(jdx2.size(), 16u);
  EXPECT_EQ(jdx2.substr(0, 8), jdx);
  const size_t h2 = U32At(jdx2, 12);
  EXPECT_EQ(h2, jhr.size());
  EXPECT_EQ(U32At(jhr2, h2 + 48), 2u);   // message number
  EXPECT_EQ(U32At(jhr2, h2 + 60), 18u);  // text offset
  EXPECT_EQ(U32At(jhr2, h2 + 64), 4u);   // text length
}

// Each kind of area gets LOCAL and its one type bit; netmail carries the
// destination in DADDRESS right after OADDRESS.
TEST_F(JamLayoutTest, AreaKindsSetTheirTypeBitsAndNetmailItsAddress) {
  ASSERT_EQ(Post(2, "Echo\r\n"), 1);
  ASSERT_EQ(Post(3, "Net\r\n", true), 1);
  const struct {
    const char* file;
    uint32_t attribute;
    std::vector<uint16_t> ids;
  } cases[] = {
      // LOCAL 0x1, PRIVATE 0x4, TYPEECHO 0x1000000.
      {"e.jhr", 0x01000005, {0, 2, 3, 6, 4, 2000, 2004}},
      // LOCAL 0x1, TYPENET 0x2000000; DADDRESS is id 1.
      {"n.jhr", 0x02000001, {0, 1, 2, 3, 6, 4, 2000, 2004}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string jhr = board_.Read(c.file);
    ASSERT_GT(jhr.size(), 1100u);
    EXPECT_EQ(U32At(jhr, 1024 + 52), c.attribute);
    const std::vector<RawSubfield> fields =
        WalkSubfields(jhr, 1024 + 76, jhr.size());
    std::vector<uint16_t> ids;
    for (const RawSubfield& f : fields) ids.push_back(f.id);
    EXPECT_EQ(ids, c.ids);
    if (ids.size() > 1 && ids[1] == 1) {
      EXPECT_EQ(fields[1].data, "1:2/3.4");
    }
  }
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void PutSubfield(std::string& b, uint16_t id, const std::string& data) {
  Put16(b, id);
  Put16(b, 0);
  Put32(b, static_cast<uint32_t>(data.size()));
  b += data;
}

// A base laid out by hand from the format's numbers, as another JAM tool
// writes it: the reader takes each field from its offset. Every header
// field holds a value of its own, so two fields read from each other's
// places show.
TEST(JamFormatReaderTest, ReadsAHandBuiltBase) {
  std::string subfields;
  PutSubfield(subfields, 0, "1:2/3");             // OADDRESS
  PutSubfield(subfields, 1, "4:5/6.7");           // DADDRESS
  PutSubfield(subfields, 2, "From Someone");      // SENDERNAME
  PutSubfield(subfields, 3, "To Someone");        // RECEIVERNAME
  PutSubfield(subfields, 4, "1:2/3 12345678");    // MSGID
  PutSubfield(subfields, 5, "4:5/6 9abcdef0");    // REPLYID
  PutSubfield(subfields, 6, "A subject");         // SUBJECT
  PutSubfield(subfields, 7, "Tosser 1.0");        // PID
  PutSubfield(subfields, 8, "trace");             // TRACE, kept as it is
  PutSubfield(subfields, 2000, "CHRS: CP437 2");  // FTSKLUDGE
  PutSubfield(subfields, 2004, "+0200");          // TZUTCINFO

  std::string jhr = "JAM";
  jhr += '\0';
  Put32(jhr, 0x11111111);  // date created
  Put32(jhr, 5);           // modification counter
  Put32(jhr, 1);           // active messages
  Put32(jhr, 0xFFFFFFFF);  // password CRC
  Put32(jhr, 100);         // base message number
  jhr += std::string(1000, '\0');
  ASSERT_EQ(jhr.size(), 1024u);
  auto header = [&](uint32_t number, uint32_t attribute, uint32_t text_offset,
                    uint32_t text_length, const std::string& fields) {
    jhr += "JAM";
    jhr += '\0';
    Put16(jhr, 1);  // revision
    Put16(jhr, 0);  // reserved
    Put32(jhr, static_cast<uint32_t>(fields.size()));
    Put32(jhr, 0x0C0C0C0C);  // times read
    Put32(jhr, 0x10101010);  // MSGID CRC
    Put32(jhr, 0x14141414);  // REPLY CRC
    Put32(jhr, 0x18181818);  // reply to
    Put32(jhr, 0x1C1C1C1C);  // first reply
    Put32(jhr, 0x20202020);  // next reply
    Put32(jhr, 0x24242424);  // date written
    Put32(jhr, 0x28282828);  // date received
    Put32(jhr, 0x2C2C2C2C);  // date processed
    Put32(jhr, number);
    Put32(jhr, attribute);
    Put32(jhr, 0x38383838);  // attribute 2
    Put32(jhr, text_offset);
    Put32(jhr, text_length);
    Put32(jhr, 0x44444444);  // password CRC
    Put32(jhr, 0x48484848);  // cost
    jhr += fields;
  };
  const std::string text = "skippedHello\rWorld\r";
  std::string jdx;
  Put32(jdx, 0x77777777);  // 100: a message
  Put32(jdx, 1024);
  header(100, 0x01000001, 7, 12, subfields);
  Put32(jdx, 0xFFFFFFFF);  // 101: no message
  Put32(jdx, 0xFFFFFFFF);
  Put32(jdx, 0x88888888);  // 102: deleted (DELETED 0x80000000)
  Put32(jdx, static_cast<uint32_t>(jhr.size()));
  header(102, 0x80000001, 0, 7, "");

  testing::TempDir dir;
  dir.Write("b.jhr", jhr);
  dir.Write("b.jdt", text);
  dir.Write("b.jdx", jdx);
  dir.Write("b.jlr", "");
  BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.path() + "b", error)) << error;
  EXPECT_EQ(reader.damage(), "");
  EXPECT_EQ(reader.fixed_header().date_created, 0x11111111u);
  EXPECT_EQ(reader.fixed_header().mod_counter, 5u);
  EXPECT_EQ(reader.fixed_header().active_msgs, 1u);
  EXPECT_EQ(reader.fixed_header().base_msg_num, 100u);
  ASSERT_EQ(reader.size(), 3u);
  EXPECT_EQ(reader.NumberAt(2), 102u);
  EXPECT_EQ(reader.IndexOf(102), 2u);

  Message m;
  ASSERT_EQ(reader.Read(0, m, error), BaseReader::Slot::kMessage) << error;
  const MessageHeader& got = m.header;
  EXPECT_EQ(got.revision, 1u);
  EXPECT_EQ(got.subfield_len, subfields.size());
  EXPECT_EQ(got.times_read, 0x0C0C0C0Cu);
  EXPECT_EQ(got.msgid_crc, 0x10101010u);
  EXPECT_EQ(got.reply_crc, 0x14141414u);
  EXPECT_EQ(got.reply_to, 0x18181818u);
  EXPECT_EQ(got.reply_first, 0x1C1C1C1Cu);
  EXPECT_EQ(got.reply_next, 0x20202020u);
  EXPECT_EQ(got.date_written, 0x24242424u);
  EXPECT_EQ(got.date_received, 0x28282828u);
  EXPECT_EQ(got.date_processed, 0x2C2C2C2Cu);
  EXPECT_EQ(got.message_number, 100u);
  EXPECT_EQ(got.attribute, 0x01000001u);
  EXPECT_EQ(got.attribute2, 0x38383838u);
  EXPECT_EQ(got.text_offset, 7u);
  EXPECT_EQ(got.text_length, 12u);
  EXPECT_EQ(got.password_crc, 0x44444444u);
  EXPECT_EQ(got.cost, 0x48484848u);
  EXPECT_EQ(m.text, "Hello\rWorld\r");

  const std::pair<uint16_t, const char*> fields[] = {
      {0, "1:2/3"},          {1, "4:5/6.7"},
      {2, "From Someone"},   {3, "To Someone"},
      {4, "1:2/3 12345678"}, {5, "4:5/6 9abcdef0"},
      {6, "A subject"},      {7, "Tosser 1.0"},
      {8, "trace"},          {2000, "CHRS: CP437 2"},
      {2004, "+0200"},
  };
  ASSERT_EQ(m.subfields.size(), std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    EXPECT_EQ(m.subfields[i].id, fields[i].first) << i;
    EXPECT_EQ(m.subfields[i].data, fields[i].second) << i;
  }
  // The board's names for the ids find the fields the format puts there.
  const std::pair<uint16_t, const char*> named[] = {
      {subfield::kOAddress, "1:2/3"},
      {subfield::kDAddress, "4:5/6.7"},
      {subfield::kSenderName, "From Someone"},
      {subfield::kReceiverName, "To Someone"},
      {subfield::kMsgId, "1:2/3 12345678"},
      {subfield::kReplyId, "4:5/6 9abcdef0"},
      {subfield::kSubject, "A subject"},
      {subfield::kPid, "Tosser 1.0"},
      {subfield::kFtsKludge, "CHRS: CP437 2"},
      {subfield::kTzUtcInfo, "+0200"},
  };
  for (const auto& [id, data] : named) {
    ASSERT_NE(m.Find(id), nullptr) << id;
    EXPECT_EQ(*m.Find(id), data) << id;
  }

  EXPECT_EQ(reader.Read(1, m, error), BaseReader::Slot::kEmpty);
  EXPECT_EQ(reader.Read(2, m, error), BaseReader::Slot::kEmpty);
}

}  // namespace
}  // namespace nuvarion::board::jam
