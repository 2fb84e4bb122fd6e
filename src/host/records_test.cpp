// The user and configuration records pinned to their layout: every field at
// the offset and width the record format gives, written here as numbers so a
// moved constant in records.h cannot pass unnoticed.
#include "host/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nuvarion::host {
namespace {

constexpr uint8_t kFill = 0xAA;

template <typename Record>
Record Filled() {
  Record r;
  for (size_t i = 0; i < Record::kSize; ++i) r.data()[i] = kFill;
  return r;
}

// Every byte outside [offset, offset + width) still holds the fill.
template <typename Record>
void ExpectOnlyTouched(const Record& r, size_t offset, size_t width) {
  for (size_t i = 0; i < Record::kSize; ++i) {
    if (i >= offset && i < offset + width) continue;
    ASSERT_EQ(r.data()[i], kFill) << "byte " << i << " outside the field";
  }
}

struct TextField {
  const char* name;
  size_t offset;  // literal, from the record format
  size_t width;   // literal, counting the zero byte
  std::function<void(UserRecord&, const std::string&)> set;
  std::function<std::string(const UserRecord&)> get;
};

using R = UserRecord;

std::vector<TextField> UserTextFields() {
  return {
      {"name", 4, 36, [](R& r, const std::string& t) { r.SetName(t); },
       [](const R& r) { return r.Name(); }},
      {"country", 98, 26,
       [](R& r, const std::string& t) {
         r.SetText(R::kCountryOffset, R::kCountryWidth, t);
       },
       [](const R& r) { return r.Text(R::kCountryOffset, R::kCountryWidth); }},
      {"state", 124, 26,
       [](R& r, const std::string& t) {
         r.SetText(R::kStateOffset, R::kStateWidth, t);
       },
       [](const R& r) { return r.Text(R::kStateOffset, R::kStateWidth); }},
      {"city", 150, 26,
       [](R& r, const std::string& t) {
         r.SetText(R::kCityOffset, R::kCityWidth, t);
       },
       [](const R& r) { return r.Text(R::kCityOffset, R::kCityWidth); }},
      {"company", 176, 51,
       [](R& r, const std::string& t) {
         r.SetText(R::kCompanyOffset, R::kCompanyWidth, t);
       },
       [](const R& r) { return r.Text(R::kCompanyOffset, R::kCompanyWidth); }},
      {"address 1", 227, 51,
       [](R& r, const std::string& t) {
         r.SetText(R::kAddress1Offset, R::kAddress1Width, t);
       },
       [](const R& r) {
         return r.Text(R::kAddress1Offset, R::kAddress1Width);
       }},
      {"address 2", 278, 51,
       [](R& r, const std::string& t) {
         r.SetText(R::kAddress2Offset, R::kAddress2Width, t);
       },
       [](const R& r) {
         return r.Text(R::kAddress2Offset, R::kAddress2Width);
       }},
      {"address 3", 329, 51,
       [](R& r, const std::string& t) {
         r.SetText(R::kAddress3Offset, R::kAddress3Width, t);
       },
       [](const R& r) {
         return r.Text(R::kAddress3Offset, R::kAddress3Width);
       }},
      {"comment", 380, 81,
       [](R& r, const std::string& t) {
         r.SetText(R::kCommentOffset, R::kCommentWidth, t);
       },
       [](const R& r) { return r.Text(R::kCommentOffset, R::kCommentWidth); }},
      {"voice phone", 500, 16,
       [](R& r, const std::string& t) {
         r.SetText(R::kVoicePhoneOffset, R::kPhoneWidth, t);
       },
       [](const R& r) { return r.Text(R::kVoicePhoneOffset, R::kPhoneWidth); }},
      {"data phone", 516, 16,
       [](R& r, const std::string& t) {
         r.SetText(R::kDataPhoneOffset, R::kPhoneWidth, t);
       },
       [](const R& r) { return r.Text(R::kDataPhoneOffset, R::kPhoneWidth); }},
      {"fax", 532, 16,
       [](R& r, const std::string& t) {
         r.SetText(R::kFaxPhoneOffset, R::kPhoneWidth, t);
       },
       [](const R& r) { return r.Text(R::kFaxPhoneOffset, R::kPhoneWidth); }},
      {"language", 551, 41,
       [](R& r, const std::string& t) { r.SetLanguage(t); },
       [](const R& r) { return r.Language(); }},
  };
}

// One record of a file of user records, laid out by hand: a record holds
// exactly those 1024 bytes, and its fields read from their offsets in them
// (the last of them, the year format, at 908).
TEST(UserRecordLayout, HoldsOneFileRecordWhole) {
  std::string file_record(1024, '\0');
  for (size_t i = 0; i < file_record.size(); ++i)
    file_record[i] = static_cast<char>(0x40 + i % 61);
  file_record.replace(4, 8, std::string("Ann Doe\0", 8));
  file_record.replace(904, 4, std::string("\x07\0\0\0", 4));  // calls
  file_record[1023] = '\xEE';
  UserRecord r;
  std::memcpy(r.data(), file_record.data(), 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), r.size()),
            file_record);
  EXPECT_EQ(r.Name(), "Ann Doe");
  EXPECT_EQ(r.Long(R::kCallsOffset), 7u);
  EXPECT_EQ(r.Byte(908), static_cast<uint8_t>(0x40 + 908 % 61));
  UserRecord other = r;
  other.data()[1023] = 0;  // the last byte belongs to the record too
  EXPECT_FALSE(other == r);
}

// A text longer than its field fills it up to the last byte, which stays zero,
// and touches nothing beyond; a short text is zero-filled to the field's end,
// not just ended by one zero.
TEST(UserRecordLayout, TextFieldsSitAtTheirOffsetsAndAreZeroFilled) {
  for (const TextField& f : UserTextFields()) {
    SCOPED_TRACE(f.name);
    UserRecord r = Filled<UserRecord>();
    const std::string longer(f.width + 10, 'x');
    f.set(r, longer);
    for (size_t i = 0; i + 1 < f.width; ++i)
      ASSERT_EQ(r.data()[f.offset + i], 'x');
    EXPECT_EQ(r.data()[f.offset + f.width - 1], 0);
    ExpectOnlyTouched(r, f.offset, f.width);
    EXPECT_EQ(f.get(r), std::string(f.width - 1, 'x'));

    r = Filled<UserRecord>();
    f.set(r, "AB");
    EXPECT_EQ(r.data()[f.offset], 'A');
    EXPECT_EQ(r.data()[f.offset + 1], 'B');
    for (size_t i = 2; i < f.width; ++i)
      ASSERT_EQ(r.data()[f.offset + i], 0) << i;
    ExpectOnlyTouched(r, f.offset, f.width);
    EXPECT_EQ(f.get(r), "AB");
  }
}

struct NumberField {
  const char* name;
  size_t offset;                         // literal
  size_t width;                          // 1, 2 or 4 bytes, little-endian
  std::function<void(UserRecord&)> set;  // stores 0x44332211, cut to width
};

TEST(UserRecordLayout, NumbersSitAtTheirOffsetsLittleEndian) {
  const std::vector<NumberField> fields = {
      {"security level", 96, 2, [](R& r) { r.SetLevel(0x2211); }},
      {"date format", 549, 1,
       [](R& r) { r.SetByte(R::kDateFormatOffset, 0x11); }},
      {"expiry day", 868, 1, [](R& r) { r.SetByte(R::kExpDayOffset, 0x11); }},
      {"expiry month", 869, 1,
       [](R& r) { r.SetByte(R::kExpMonthOffset, 0x11); }},
      {"expiry year", 870, 1, [](R& r) { r.SetByte(R::kExpYearOffset, 0x11); }},
      {"expiry level", 871, 2, [](R& r) { r.SetExpLevel(0x2211); }},
      {"first call", 896, 4,
       [](R& r) { r.SetLong(R::kFirstCallOffset, 0x44332211); }},
      {"last call", 900, 4,
       [](R& r) { r.SetLong(R::kLastCallOffset, 0x44332211); }},
      {"calls", 904, 4, [](R& r) { r.SetLong(R::kCallsOffset, 0x44332211); }},
      {"year format", 908, 1,
       [](R& r) { r.SetByte(R::kYearFormatOffset, 0x11); }},
  };
  for (const NumberField& f : fields) {
    SCOPED_TRACE(f.name);
    UserRecord r = Filled<UserRecord>();
    f.set(r);
    const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44};
    for (size_t i = 0; i < f.width; ++i)
      EXPECT_EQ(r.data()[f.offset + i], expected[i]);
    ExpectOnlyTouched(r, f.offset, f.width);
  }
}

TEST(UserRecordLayout, ReadsWhatTheFormatPutsAtEachOffset) {
  UserRecord r;
  r.data()[96] = 0xFE;  // -2 as a signed level
  r.data()[97] = 0xFF;
  r.data()[871] = 0x34;
  r.data()[872] = 0x12;
  const char lang[] = "Deutsch";
  for (size_t i = 0; i < sizeof lang; ++i)
    r.data()[551 + i] = static_cast<uint8_t>(lang[i]);
  r.data()[904] = 7;
  EXPECT_EQ(r.Level(), -2);
  EXPECT_EQ(r.ExpLevel(), 0x1234);
  EXPECT_EQ(r.Language(), "Deutsch");
  EXPECT_EQ(r.Long(R::kCallsOffset), 7u);
}

TEST(ConfigRecordLayout, FieldsSitAtTheirOffsets) {
  EXPECT_EQ(ConfigRecord::kSize, 1536u);

  ConfigRecord c = Filled<ConfigRecord>();
  c.SetSysopName(std::string(50, 's'));
  for (size_t i = 0; i < 35; ++i) ASSERT_EQ(c.data()[81 + i], 's');
  EXPECT_EQ(c.data()[81 + 35], 0);
  ExpectOnlyTouched(c, 81, 36);

  c = Filled<ConfigRecord>();
  c.SetSysopName("Al");
  for (size_t i = 2; i < 36; ++i) ASSERT_EQ(c.data()[81 + i], 0) << i;
  EXPECT_EQ(c.SysopName(), "Al");

  c = Filled<ConfigRecord>();
  c.SetNodes(0x0201);
  EXPECT_EQ(c.data()[444], 0x01);
  EXPECT_EQ(c.data()[445], 0x02);
  ExpectOnlyTouched(c, 444, 2);
  c.data()[444] = 0xFF;
  c.data()[445] = 0xFF;
  EXPECT_EQ(c.Nodes(), -1);

  c = Filled<ConfigRecord>();
  c.SetPexDir(std::string(100, 'p'));
  for (size_t i = 0; i < 80; ++i) ASSERT_EQ(c.data()[1287 + i], 'p');
  EXPECT_EQ(c.data()[1287 + 80], 0);
  ExpectOnlyTouched(c, 1287, 81);

  c = Filled<ConfigRecord>();
  c.SetPexDir("/p");
  for (size_t i = 2; i < 81; ++i) ASSERT_EQ(c.data()[1287 + i], 0) << i;
  EXPECT_EQ(c.PexDir(), "/p");
}

TEST(SharedLayouts, NetAddressIsZoneNetNodePointLittleEndian) {
  EXPECT_EQ(NetAddress::kSize, 8u);
  const uint8_t bytes[8] = {0x02, 0x00, 0x10, 0x27, 0x05, 0x01, 0xFF, 0xFF};
  NetAddress a = NetAddress::FromBytes(bytes);
  EXPECT_EQ(a.zone, 2);
  EXPECT_EQ(a.net, 10000);
  EXPECT_EQ(a.node, 261);
  EXPECT_EQ(a.point, 65535);
}

TEST(SharedLayouts, MessageAreaBufferAndYearByte) {
  EXPECT_EQ(MsgAreaRecord::kSize, 500u);
  EXPECT_EQ(MsgAreaRecord{}.bytes.size(), 500u);
  // The year's last two digits, read in the window 1980 to 2079.
  const struct {
    int byte;
    int year;
  } years[] = {
      {26, 2026}, {0, 2000},   {79, 2079},  {80, 1980},
      {99, 1999}, {126, 2026}, {180, 1980}, {255, 2055},
  };
  for (const auto& y : years) {
    EXPECT_EQ(DateRecord::FullYear(static_cast<uint8_t>(y.byte)), y.year)
        << y.byte;
  }
  EXPECT_EQ(DateRecord::YearByte(2026), 26);
  EXPECT_EQ(DateRecord::YearByte(1980), 80);
  EXPECT_EQ(DateRecord::YearByte(2079), 79);
}

}  // namespace
}  // namespace nuvarion::host
