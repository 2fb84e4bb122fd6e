// The JAM message base layout: sizes, subfield ids and attribute bits, and
// the records as plain values. Everything on disk is little-endian and packed;
// the codec below writes it field by field, never by copying a struct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board::jam {

constexpr size_t kFixedHeaderSize = 1024;
constexpr size_t kMessageHeaderSize = 76;
constexpr size_t kSubfieldHeadSize = 8;
constexpr size_t kIndexRecordSize = 8;
constexpr size_t kLastReadRecordSize = 16;
constexpr char kSignature[4] = {'J', 'A', 'M', '\0'};
constexpr uint32_t kNone = 0xFFFFFFFF;  // "no CRC", "no message"

namespace subfield {
constexpr uint16_t kOAddress = 0;
constexpr uint16_t kDAddress = 1;
constexpr uint16_t kSenderName = 2;
constexpr uint16_t kReceiverName = 3;
constexpr uint16_t kMsgId = 4;
constexpr uint16_t kReplyId = 5;
constexpr uint16_t kSubject = 6;
constexpr uint16_t kPid = 7;
constexpr uint16_t kFtsKludge = 2000;
constexpr uint16_t kSeenBy2D = 2001;
constexpr uint16_t kPath2D = 2002;
constexpr uint16_t kTzUtcInfo = 2004;
}  // namespace subfield

// The most bytes a reader expects in a subfield; 0 when there is no limit.
size_t SubfieldLimit(uint16_t id);

namespace attribute {
constexpr uint32_t kLocal = 0x00000001;
constexpr uint32_t kInTransit = 0x00000002;
constexpr uint32_t kPrivate = 0x00000004;
constexpr uint32_t kRead = 0x00000008;
constexpr uint32_t kSent = 0x00000010;
constexpr uint32_t kKillSent = 0x00000020;
constexpr uint32_t kHold = 0x00000080;
constexpr uint32_t kCrash = 0x00000100;
constexpr uint32_t kTypeLocal = 0x00800000;
constexpr uint32_t kTypeEcho = 0x01000000;
constexpr uint32_t kTypeNet = 0x02000000;
constexpr uint32_t kLocked = 0x40000000;
constexpr uint32_t kDeleted = 0x80000000;
}  // namespace attribute

// The 1024-byte block at the start of .jhr (the rest of it is reserved).
struct FixedHeader {
  uint32_t date_created = 0;
  uint32_t mod_counter = 0;
  uint32_t active_msgs = 0;
  uint32_t password_crc = kNone;
  uint32_t base_msg_num = 1;
};

// The 76-byte head of a message in .jhr; its subfields follow it.
struct MessageHeader {
  uint16_t revision = 1;
  uint32_t subfield_len = 0;
  uint32_t times_read = 0;
  uint32_t msgid_crc = kNone;
  uint32_t reply_crc = kNone;
  uint32_t reply_to = 0;
  uint32_t reply_first = 0;
  uint32_t reply_next = 0;
  uint32_t date_written = 0;  // seconds since 1970, local time
  uint32_t date_received = 0;
  uint32_t date_processed = 0;
  uint32_t message_number = 0;
  uint32_t attribute = 0;
  uint32_t attribute2 = 0;
  uint32_t text_offset = 0;
  uint32_t text_length = 0;
  uint32_t password_crc = kNone;
  uint32_t cost = 0;
};

struct Subfield {
  uint16_t id = 0;
  std::string data;  // raw bytes, not zero-ended
  bool operator==(const Subfield&) const = default;
};

// A subfield read in place: valid while the bytes it was decoded from are.
struct SubfieldView {
  uint16_t id = 0;
  std::string_view data;
};

// The first of `subfields` with this id, or nullptr.
const SubfieldView* FindSubfield(const std::vector<SubfieldView>& subfields,
                                 uint16_t id);

struct Message {
  MessageHeader header;
  std::vector<Subfield> subfields;
  std::string text;  // raw bytes, CR line ends

  // The first subfield with this id, or nullptr.
  const std::string* Find(uint16_t id) const;
};

struct IndexRecord {
  uint32_t to_crc = kNone;
  uint32_t header_offset = kNone;
  bool IsEmpty() const { return to_crc == kNone && header_offset == kNone; }
};

std::array<uint8_t, kFixedHeaderSize> EncodeFixedHeader(const FixedHeader& h);
// False when the block is short or does not carry the JAM signature.
bool DecodeFixedHeader(std::string_view bytes, FixedHeader& out);

// The header followed by its subfields; subfield_len is computed here.
std::string EncodeMessageHeader(MessageHeader header,
                                const std::vector<Subfield>& subfields);
// Decodes the 76-byte head; false when short or without the signature.
bool DecodeMessageHeader(std::string_view bytes, MessageHeader& out);
// Little-endian loads at fixed offsets, byte by byte so that they hold on a
// host of either byte order (compilers make one load of each where the host
// is little-endian). The caller has checked that the bytes are there.
inline uint16_t Le16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t Le32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

// Walks subfield bytes, calling take(id, data) for each subfield in order;
// false when a subfield runs past the end (those before it were taken).
// Each head (id, high id, length) is checked to lie within the bytes before
// it is read, and each datum before it is taken.
template <typename Take>
bool SplitSubfields(std::string_view bytes, Take&& take) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    if (left < kSubfieldHeadSize) return false;
    const uint16_t id = Le16(p);
    const uint32_t len = Le32(p + 4);
    p += kSubfieldHeadSize;
    left -= kSubfieldHeadSize;
    if (len > left) return false;
    take(id, std::string_view(p, len));
    p += len;
    left -= len;
  }
  return true;
}

// Splits subfield bytes; false when a subfield runs past the end.
bool DecodeSubfields(std::string_view bytes, std::vector<Subfield>& out);
// The same without copying: the views point into `bytes`.
bool DecodeSubfields(std::string_view bytes, std::vector<SubfieldView>& out);

std::array<uint8_t, kIndexRecordSize> EncodeIndexRecord(const IndexRecord& r);
IndexRecord DecodeIndexRecord(const uint8_t* bytes);

}  // namespace nuvarion::board::jam
