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
  const char* p = bytes.data();
  out.date_created = Le32(p + 4);
  out.mod_counter = Le32(p + 8);
  out.active_msgs = Le32(p + 12);
  out.password_crc = Le32(p + 16);
  out.base_msg_num = Le32(p + 20);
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
  // The offsets follow the encoder above: signature, revision, two reserved
  // bytes, then eighteen 32-bit fields.
  const char* p = bytes.data();
  out.revision = Le16(p + 4);
  out.subfield_len = Le32(p + 8);
  out.times_read = Le32(p + 12);
  out.msgid_crc = Le32(p + 16);
  out.reply_crc = Le32(p + 20);
  out.reply_to = Le32(p + 24);
  out.reply_first = Le32(p + 28);
  out.reply_next = Le32(p + 32);
  out.date_written = Le32(p + 36);
  out.date_received = Le32(p + 40);
  out.date_processed = Le32(p + 44);
  out.message_number = Le32(p + 48);
  out.attribute = Le32(p + 52);
  out.attribute2 = Le32(p + 56);
  out.text_offset = Le32(p + 60);
  out.text_length = Le32(p + 64);
  out.password_crc = Le32(p + 68);
  out.cost = Le32(p + 72);
  return true;
}

bool DecodeSubfields(std::string_view bytes, std::vector<Subfield>& out) {
  // The elements already in `out` are reused, so a reader that decodes
  // message after message into one vector allocates nothing once warm.
  size_t n = 0;
  const bool ok = SplitSubfields(bytes, [&](uint16_t id, std::string_view d) {
    if (n == out.size()) out.emplace_back();
    out[n].id = id;
    out[n].data.assign(d.data(), d.size());
    ++n;
  });
  out.resize(n);
  return ok;
}

bool DecodeSubfields(std::string_view bytes, std::vector<SubfieldView>& out) {
  out.clear();
  return SplitSubfields(bytes, [&](uint16_t id, std::string_view d) {
    out.push_back(SubfieldView{id, d});
  });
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
  const char* p = reinterpret_cast<const char*>(bytes);
  IndexRecord rec;
  rec.to_crc = Le32(p);
  rec.header_offset = Le32(p + 4);
  return rec;
}

}  // namespace nuvarion::board::jam
