// Records the host hands the module, as byte arrays with accessors at their
// fixed offsets. Everything is little-endian and packed; a text field is code
// page 437 ended by a zero byte, and its width counts that byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvarion::host {

// Reads and writes little-endian words and zero-ended texts inside a byte
// buffer. A text written into a field of width W keeps at most W - 1
// characters and is zero-filled to the field's end, so nothing past the
// field is ever touched.
uint16_t GetU16(const uint8_t* base, size_t offset);
void PutU16(uint8_t* base, size_t offset, uint16_t value);
std::string GetText(const uint8_t* base, size_t offset, size_t width);
void PutText(uint8_t* base, size_t offset, size_t width, std::string_view text);

// The caller's user record.
class UserRecord {
 public:
  static constexpr size_t kSize = 1024;

  // Field offsets and widths (text widths count the zero byte).
  static constexpr size_t kNameOffset = 0x04, kNameWidth = 36;
  static constexpr size_t kLevelOffset = 0x60;
  static constexpr size_t kCountryOffset = 0x62, kCountryWidth = 26;
  static constexpr size_t kStateOffset = 0x7C, kStateWidth = 26;
  static constexpr size_t kCityOffset = 0x96, kCityWidth = 26;
  static constexpr size_t kCompanyOffset = 0xB0, kCompanyWidth = 51;
  static constexpr size_t kAddress1Offset = 0xE3, kAddress1Width = 51;
  static constexpr size_t kAddress2Offset = 0x116, kAddress2Width = 51;
  static constexpr size_t kAddress3Offset = 0x149, kAddress3Width = 51;
  static constexpr size_t kCommentOffset = 0x17C, kCommentWidth = 81;
  static constexpr size_t kVoicePhoneOffset = 0x1F4, kPhoneWidth = 16;
  static constexpr size_t kDataPhoneOffset = 0x204;
  static constexpr size_t kFaxPhoneOffset = 0x214;
  static constexpr size_t kDateFormatOffset = 0x225;
  static constexpr size_t kLanguageOffset = 0x227, kLanguageWidth = 41;
  static constexpr size_t kExpDayOffset = 0x364;
  static constexpr size_t kExpMonthOffset = 0x365;
  static constexpr size_t kExpYearOffset = 0x366;
  static constexpr size_t kExpLevelOffset = 0x367;
  // Board-only fields, outside every field the module knows.
  static constexpr size_t kFirstCallOffset =
      0x380;  // 32-bit, seconds since 1970
  static constexpr size_t kLastCallOffset =
      0x384;                                     // 32-bit, seconds since 1970
  static constexpr size_t kCallsOffset = 0x388;  // 32-bit count
  // How the record's year bytes count: kTwoDigitYears, or 0 in records
  // stored by earlier versions of the board (years since 1900).
  static constexpr size_t kYearFormatOffset = 0x38C;
  static constexpr uint8_t kTwoDigitYears = 1;

  static_assert(kCommentOffset + kCommentWidth <= kVoicePhoneOffset);
  static_assert(kExpLevelOffset == kExpYearOffset + 1);
  static_assert(kLanguageOffset + kLanguageWidth <= kExpDayOffset);
  static_assert(kNameOffset + kNameWidth <= kLevelOffset);
  static_assert(kCallsOffset + 4 <= kYearFormatOffset);
  static_assert(kYearFormatOffset < kSize);

  UserRecord() { bytes_.fill(0); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  static constexpr size_t size() { return kSize; }

  std::string Text(size_t offset, size_t width) const {
    return GetText(data(), offset, width);
  }
  void SetText(size_t offset, size_t width, std::string_view text) {
    PutText(data(), offset, width, text);
  }
  uint8_t Byte(size_t offset) const { return bytes_[offset]; }
  void SetByte(size_t offset, uint8_t value) { bytes_[offset] = value; }
  int16_t Word(size_t offset) const {
    return static_cast<int16_t>(GetU16(data(), offset));
  }
  void SetWord(size_t offset, int16_t value) {
    PutU16(data(), offset, static_cast<uint16_t>(value));
  }
  uint32_t Long(size_t offset) const;
  void SetLong(size_t offset, uint32_t value);

  std::string Name() const { return Text(kNameOffset, kNameWidth); }
  void SetName(std::string_view n) { SetText(kNameOffset, kNameWidth, n); }
  int16_t Level() const { return Word(kLevelOffset); }
  void SetLevel(int16_t v) { SetWord(kLevelOffset, v); }
  std::string Language() const { return Text(kLanguageOffset, kLanguageWidth); }
  void SetLanguage(std::string_view l) {
    SetText(kLanguageOffset, kLanguageWidth, l);
  }
  int16_t ExpLevel() const { return Word(kExpLevelOffset); }
  void SetExpLevel(int16_t v) { SetWord(kExpLevelOffset, v); }

  bool operator==(const UserRecord& o) const { return bytes_ == o.bytes_; }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// The host configuration record (read only for the module).
class ConfigRecord {
 public:
  static constexpr size_t kSize = 1536;
  static constexpr size_t kSysopNameOffset = 0x51, kSysopNameWidth = 36;
  static constexpr size_t kNodesOffset = 0x1BC;
  static constexpr size_t kPexDirOffset = 0x507, kPexDirWidth = 81;
  static_assert(kSysopNameOffset + kSysopNameWidth <= kNodesOffset);
  static_assert(kPexDirOffset + kPexDirWidth <= kSize);

  ConfigRecord() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  std::string SysopName() const {
    return GetText(data(), kSysopNameOffset, kSysopNameWidth);
  }
  void SetSysopName(std::string_view n) {
    PutText(data(), kSysopNameOffset, kSysopNameWidth, n);
  }
  int16_t Nodes() const {
    return static_cast<int16_t>(GetU16(data(), kNodesOffset));
  }
  void SetNodes(int16_t n) {
    PutU16(data(), kNodesOffset, static_cast<uint16_t>(n));
  }
  std::string PexDir() const {
    return GetText(data(), kPexDirOffset, kPexDirWidth);
  }
  void SetPexDir(std::string_view d) {
    PutText(data(), kPexDirOffset, kPexDirWidth, d);
  }

 private:
  std::array<uint8_t, kSize> bytes_;
};

// Today's date: day, month, year. The board stores the year as its last two
// digits (2026 is 26), read in one window of a hundred years, 1980 to 2079:
// 80 to 99 are 1980 to 1999, 0 to 79 are 2000 to 2079. Comparisons on the
// board always go through FullYear(), which keeps them Y2K-safe. A byte of
// 100 or more (what the questionnaire's own arithmetic makes of a year past
// 99, or a record of an earlier version that counted from 1900) is read by
// its last two digits as well.
struct DateRecord {
  static constexpr int kFirstYear = 1980;
  static constexpr int kLastYear = 2079;

  uint8_t day = 1;
  uint8_t month = 1;
  uint8_t year = 0;
  static int FullYear(uint8_t year_byte) {
    const int digits = year_byte % 100;
    return digits >= kFirstYear % 100 ? 1900 + digits : 2000 + digits;
  }
  // The byte of a year inside the window.
  static uint8_t YearByte(int full_year) {
    return static_cast<uint8_t>(full_year % 100);
  }
};

// A FidoNet address as passed to HostPostNetmail: zone, net, node, point.
struct NetAddress {
  static constexpr size_t kSize = 8;
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  static NetAddress FromBytes(const uint8_t* bytes);
  bool operator==(const NetAddress&) const = default;
};

// The host's message area record; the module only supplies the buffer.
struct MsgAreaRecord {
  static constexpr size_t kSize = 500;
  std::array<uint8_t, kSize> bytes{};
};

}  // namespace nuvarion::host
