#include "board/messages/jam/jam_format.h"

#include <cstring>

namespace nuvarion::board::jam {
namespace {

// A little-endian byte sink and source; the layout lives in the order of the
// calls below, which follows the record tables field by field.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void U16(uint16_t v) {
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>(v >> 8);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void Bytes(std::string_view b) { out_.append(b); }

 private:
  std::string& out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  uint16_t U16() {
    uint16_t v = static_cast<uint16_t>(Byte(0) | (Byte(1) << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte(i)) << (8 * i);
    pos_ += 4;
    return v;
  }
  std::string_view Bytes(size_t n) {
    std::string_view v = in_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  size_t left() const { return in_.size() - pos_; }

 private:
  uint32_t Byte(size_t i) const { return static_cast<uint8_t>(in_[pos_ + i]); }
  std::string_view in_;
  size_t pos_ = 0;
};

bool HasSignature(std::string_view bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kSignature, 4) == 0;
}

}  // namespace

size_t SubfieldLimit(uint16_t id) {
  switch (id) {
    case subfield::kOAddress:
    case subfield::kDAddress:
    case subfield::kSenderName:
    case subfield::kReceiverName:
    case subfield::kMsgId:
    case subfield::kReplyId:
    case subfield::kSubject:
      return 100;
    case subfield::kPid:
      return 40;
    case subfield::kFtsKludge:
      return 255;
    default:
      return 0;
  }
}

const std::string* Message::Find(uint16_t id) const {
  for (const Subfield& s : subfields) {
    if (s.id == id) return &s.data;
  }
  return nullptr;
}

std::array<uint8_t, kFixedHeaderSize> EncodeFixedHeader(const FixedHeader& h) {
  std::string bytes;
  Writer w(bytes);
  w.Bytes(std::string_view(kSignature, 4));
  w.U32(h.date_created);
  w.U32(h.mod_counter);
  w.U32(h.active_msgs);
  w.U32(h.password_crc);
  w.U32(h.base_msg_num);
  std::array<uint8_t, kFixedHeaderSize> out{};  // reserved bytes stay zero
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

bool DecodeFixedHeader(std::string_view bytes, FixedHeader& out) {
  if (bytes.size() < kFixedHeaderSize || !HasSignature(bytes)) return false;
  Reader r(bytes);
  r.Bytes(4);
  out.date_created = r.U32();
  out.mod_counter = r.U32();
  out.active_msgs = r.U32();
  out.password_crc = r.U32();
  out.base_msg_num = r.U32();
  return true;
}

std::string EncodeMessageHeader(MessageHeader h,
                                const std::vector<Subfield>& subfields) {
  std::string fields;
  Writer f(fields);
  for (const Subfield& s : subfields) {
    f.U16(s.id);
    f.U16(0);  // high id
    f.U32(static_cast<uint32_t>(s.data.size()));
    f.Bytes(s.data);
  }
  h.subfield_len = static_cast<uint32_t>(fields.size());

  std::string out;
  Writer w(out);
  w.Bytes(std::string_view(kSignature, 4));
  w.U16(h.revision);
  w.U16(0);  // reserved
  w.U32(h.subfield_len);
  w.U32(h.times_read);
  w.U32(h.msgid_crc);
  w.U32(h.reply_crc);
  w.U32(h.reply_to);
  w.U32(h.reply_first);
  w.U32(h.reply_next);
  w.U32(h.date_written);
  w.U32(h.date_received);
  w.U32(h.date_processed);
  w.U32(h.message_number);
  w.U32(h.attribute);
  w.U32(h.attribute2);
  w.U32(h.text_offset);
  w.U32(h.text_length);
  w.U32(h.password_crc);
  w.U32(h.cost);
  w.Bytes(fields);
  return out;
}

bool DecodeMessageHeader(std::string_view bytes, MessageHeader& out) {
  if (bytes.size() < kMessageHeaderSize || !HasSignature(bytes)) return false;
  Reader r(bytes);
  r.Bytes(4);
  out.revision = r.U16();
  r.U16();
  out.subfield_len = r.U32();
  out.times_read = r.U32();
  out.msgid_crc = r.U32();
  out.reply_crc = r.U32();
  out.reply_to = r.U32();
  out.reply_first = r.U32();
  out.reply_next = r.U32();
  out.date_written = r.U32();
  out.date_received = r.U32();
  out.date_processed = r.U32();
  out.message_number = r.U32();
  out.attribute = r.U32();
  out.attribute2 = r.U32();
  out.text_offset = r.U32();
  out.text_length = r.U32();
  out.password_crc = r.U32();
  out.cost = r.U32();
  return true;
}

bool DecodeSubfields(std::string_view bytes, std::vector<Subfield>& out) {
  // The elements already in `out` are reused, so a reader that decodes
  // message after message into one vector allocates nothing once warm.
  size_t n = 0;
  Reader r(bytes);
  bool ok = true;
  while (r.left() > 0) {
    if (r.left() < kSubfieldHeadSize) {
      ok = false;
      break;
    }
    const uint16_t id = r.U16();
    r.U16();
    uint32_t len = r.U32();
    if (len > r.left()) {
      ok = false;
      break;
    }
    if (n == out.size()) out.emplace_back();
    out[n].id = id;
    const std::string_view data = r.Bytes(len);
    out[n].data.assign(data.data(), data.size());
    ++n;
  }
  out.resize(n);
  return ok;
}

bool DecodeSubfields(std::string_view bytes, std::vector<SubfieldView>& out) {
  out.clear();
  Reader r(bytes);
  while (r.left() > 0) {
    if (r.left() < kSubfieldHeadSize) return false;
    const uint16_t id = r.U16();
    r.U16();
    uint32_t len = r.U32();
    if (len > r.left()) return false;
    out.push_back(SubfieldView{id, r.Bytes(len)});
  }
  return true;
}

const SubfieldView* FindSubfield(const std::vector<SubfieldView>& subfields,
                                 uint16_t id) {
  for (const SubfieldView& s : subfields) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

std::array<uint8_t, kIndexRecordSize> EncodeIndexRecord(const IndexRecord& r) {
  std::string bytes;
  Writer w(bytes);
  w.U32(r.to_crc);
  w.U32(r.header_offset);
  std::array<uint8_t, kIndexRecordSize> out{};
  std::memcpy(out.data(), bytes.data(), out.size());
  return out;
}

IndexRecord DecodeIndexRecord(const uint8_t* bytes) {
  Reader r(
      std::string_view(reinterpret_cast<const char*>(bytes), kIndexRecordSize));
  IndexRecord rec;
  rec.to_crc = r.U32();
  rec.header_offset = r.U32();
  return rec;
}

}  // namespace nuvarion::board::jam
