#include "board/messages/jam/locked_base.h"

#include <fcntl.h>

#include <algorithm>

#include "board/messages/jam/jam_crc.h"
#include "platform/env.h"
#include "platform/file_names.h"

namespace nuvarion::board::jam {
namespace {

constexpr size_t kWindow = 64 * 1024;
constexpr size_t kFlushAt = 1024 * 1024;

std::string_view Bytes(const auto& array) {
  return std::string_view(reinterpret_cast<const char*>(array.data()),
                          array.size());
}

// Makes every missing folder on the way to `path`'s own folder.
bool MakeFolders(const std::string& path, std::string& error) {
  for (size_t at = path.find('/', 1); at != std::string::npos;
       at = path.find('/', at + 1)) {
    platform::FileError e;
    if (!platform::MakeDirectory(path.substr(0, at), e)) {
      error = e.text;
      return false;
    }
  }
  return true;
}

uint32_t CrcOf(const Message& m, uint16_t id) {
  const std::string* s = m.Find(id);
  return s ? JamCrc(*s) : kNone;
}

void Put32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

LockedBase::LockedBase()
    : index_window_(kWindow), header_window_(kWindow), text_window_(kWindow) {}

LockedBase::~LockedBase() {
  if (jhr_.is_open() && !committed_) Undo();
}

void LockedBase::Undo() {
  if (!touched_ && !new_base_) return;
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  env.Truncate(jdt_.fd(), jdt_size_);
  env.Truncate(jdx_.fd(), jdx_size_);
  // A base made here stays, empty but whole: another process may already
  // wait for its lock, so its files are never removed.
  env.Truncate(jhr_.fd(),
               new_base_ ? static_cast<off_t>(kFixedHeaderSize) : jhr_size_);
  platform::WriteAt(jhr_, 0, Bytes(EncodeFixedHeader(old_fixed_)), ignored);
}

bool LockedBase::Open(const std::string& base, bool create,
                      const platform::LockWait& wait, std::string& error) {
  base_ = base;
  platform::FileError e;
  const int flags = create ? O_CREAT : 0;
  if (create && !platform::Exists(base + ".jhr") && !MakeFolders(base, error))
    return false;
  jhr_ = platform::OpenForUpdate(base + ".jhr", flags, e);
  if (!jhr_.is_open()) {
    error = e.text;
    return false;
  }
  switch (platform::LockWithin(jhr_, platform::LockKind::kExclusive,
                               platform::kJamLockRange, wait, e)) {
    case platform::LockResult::kLocked:
      break;
    case platform::LockResult::kBusy:
      error = base + ".jhr is busy: " + e.text;
      return false;
    default:
      error = e.text;
      return false;
  }
  jdt_ = platform::OpenForUpdate(base + ".jdt", flags, e);
  if (jdt_.is_open()) jdx_ = platform::OpenForUpdate(base + ".jdx", flags, e);
  if (jdx_.is_open() && create) {
    platform::File jlr = platform::OpenForUpdate(base + ".jlr", O_CREAT, e);
    if (!jlr.is_open()) jdx_ = platform::File();
  }
  if (!jdx_.is_open()) {
    error = e.text;
    return false;
  }
  jhr_size_ = platform::SizeOf(jhr_, e);
  jdt_size_ = jhr_size_ < 0 ? -1 : platform::SizeOf(jdt_, e);
  jdx_size_ = jdt_size_ < 0 ? -1 : platform::SizeOf(jdx_, e);
  if (jdx_size_ < 0) {
    error = e.text;
    return false;
  }
  if (jhr_size_ == 0) {
    new_base_ = true;
    fixed_ = FixedHeader{};
    std::tm tm{};
    const std::time_t now = platform::CurrentEnv().NowSeconds();
    platform::CurrentEnv().LocalTime(now, tm);
    fixed_.date_created = static_cast<uint32_t>(now + tm.tm_gmtoff);
    jhr_buf_ = std::string(Bytes(EncodeFixedHeader(fixed_)));
    jhr_end_ = static_cast<off_t>(kFixedHeaderSize);
  } else {
    std::string block;
    if (!platform::ReadExactly(jhr_, 0, kFixedHeaderSize, block, e) ||
        !DecodeFixedHeader(block, fixed_)) {
      error = base + ".jhr carries no JAM header";
      return false;
    }
    jhr_end_ = jhr_size_;
  }
  if (jdx_size_ % static_cast<off_t>(kIndexRecordSize) != 0) {
    error = base + ".jdx is cut short";
    return false;
  }
  old_fixed_ = fixed_;
  count_ = static_cast<size_t>(jdx_size_) / kIndexRecordSize;
  jdt_end_ = jdt_size_;
  jdx_end_ = jdx_size_;
  jhr_buf_at_ = new_base_ ? 0 : jhr_end_;
  jdt_buf_at_ = jdt_end_;
  jdx_buf_at_ = jdx_end_;
  return true;
}

LockedBase::Slot LockedBase::Read(size_t index, MessageHeader& header,
                                  std::vector<SubfieldView>& subfields,
                                  std::string_view& text, std::string& error) {
  platform::FileError e;
  std::string_view bytes;
  if (!index_window_.Get(jdx_, static_cast<off_t>(index * kIndexRecordSize),
                         kIndexRecordSize, bytes, e)) {
    error = e.text;
    return Slot::kDamaged;
  }
  const IndexRecord record =
      DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  if (record.IsEmpty()) return Slot::kEmpty;
  if (!header_window_.Get(jhr_, record.header_offset, kMessageHeaderSize, bytes,
                          e) ||
      !DecodeMessageHeader(bytes, header)) {
    error = base_ + ".jhr holds no message header at byte " +
            std::to_string(record.header_offset);
    return Slot::kDamaged;
  }
  if (header.attribute & attribute::kDeleted) return Slot::kEmpty;
  if (!header_window_.Get(jhr_, record.header_offset + kMessageHeaderSize,
                          header.subfield_len, bytes, e) ||
      !DecodeSubfields(bytes, subfields)) {
    error = base_ + ".jhr: the subfields of message " +
            std::to_string(header.message_number) + " are damaged";
    return Slot::kDamaged;
  }
  if (!text_window_.Get(jdt_, header.text_offset, header.text_length, text,
                        e)) {
    error = e.text;
    return Slot::kDamaged;
  }
  last_offset_ = record.header_offset;
  last_attribute_ = header.attribute;
  return Slot::kMessage;
}

void LockedBase::MarkSent(size_t, uint32_t date_processed) {
  patches_.push_back(
      {last_offset_, last_attribute_ | attribute::kSent, date_processed});
}

bool LockedBase::Append(const Message& message, uint32_t& number,
                        std::string& error) {
  return Append(message, message.text, number, error);
}

bool LockedBase::Append(const Message& message, std::string_view text,
                        uint32_t& number, std::string& error) {
  MessageHeader header = message.header;
  header.text_offset = static_cast<uint32_t>(jdt_end_);
  header.text_length = static_cast<uint32_t>(text.size());
  number =
      fixed_.base_msg_num +
      static_cast<uint32_t>(static_cast<size_t>(jdx_end_) / kIndexRecordSize);
  header.message_number = number;
  header.msgid_crc = CrcOf(message, subfield::kMsgId);
  header.reply_crc = CrcOf(message, subfield::kReplyId);
  const std::string head = EncodeMessageHeader(header, message.subfields);
  if (static_cast<uint64_t>(jhr_end_) + head.size() > kNone ||
      static_cast<uint64_t>(jdt_end_) + text.size() > kNone) {
    error = base_ + " is full (JAM offsets and numbers are 32-bit)";
    return false;
  }
  IndexRecord index;
  index.to_crc = CrcOf(message, subfield::kReceiverName);
  index.header_offset = static_cast<uint32_t>(jhr_end_);
  jdt_buf_ += text;
  jhr_buf_ += head;
  jdx_buf_ += Bytes(EncodeIndexRecord(index));
  jdt_end_ += static_cast<off_t>(text.size());
  jhr_end_ += static_cast<off_t>(head.size());
  jdx_end_ += static_cast<off_t>(kIndexRecordSize);
  ++appended_;
  if (jdt_buf_.size() + jhr_buf_.size() > kFlushAt) return FlushAppends(error);
  return true;
}

bool LockedBase::FlushAppends(std::string& error) {
  platform::FileError e;
  touched_ = true;
  // Texts first, then headers, then the index: a reader that sees an index
  // record finds all that it points to.
  const struct {
    const platform::File* file;
    std::string* buffer;
    off_t* at;
  } parts[] = {{&jdt_, &jdt_buf_, &jdt_buf_at_},
               {&jhr_, &jhr_buf_, &jhr_buf_at_},
               {&jdx_, &jdx_buf_, &jdx_buf_at_}};
  for (const auto& p : parts) {
    if (p.buffer->empty()) continue;
    if (!platform::WriteAt(*p.file, *p.at, *p.buffer, e)) {
      error = e.text;
      return false;
    }
    *p.at += static_cast<off_t>(p.buffer->size());
    p.buffer->clear();
  }
  return true;
}

bool LockedBase::ApplyPatches(std::string& error) {
  std::sort(patches_.begin(), patches_.end(),
            [](const Patch& a, const Patch& b) {
              return a.header_offset < b.header_offset;
            });
  platform::FileError e;
  // Patches close together are written as one block read and written back.
  for (size_t i = 0; i < patches_.size();) {
    const off_t start = patches_[i].header_offset;
    size_t j = i;
    while (j < patches_.size() &&
           patches_[j].header_offset + kMessageHeaderSize <=
               static_cast<size_t>(start) + kWindow)
      ++j;
    const size_t span = patches_[j - 1].header_offset + kMessageHeaderSize -
                        static_cast<size_t>(start);
    std::string block;
    if (!platform::ReadExactly(jhr_, start, span, block, e)) {
      error = e.text;
      return false;
    }
    for (size_t k = i; k < j; ++k) {
      const size_t at = patches_[k].header_offset - static_cast<size_t>(start);
      Put32(block, at + 44, patches_[k].date_processed);
      Put32(block, at + 52, patches_[k].attribute);
    }
    touched_ = true;
    if (!platform::WriteAt(jhr_, start, block, e)) {
      error = e.text;
      return false;
    }
    i = j;
  }
  return true;
}

bool LockedBase::Commit(bool sync, std::string& error) {
  if (appended_ == 0 && patches_.empty() && !new_base_) {
    committed_ = true;
    return true;
  }
  fixed_.active_msgs += appended_;
  fixed_.mod_counter += 1;
  platform::FileError e;
  if (!FlushAppends(error) || !ApplyPatches(error)) return false;
  if (!platform::WriteAt(jhr_, 0, Bytes(EncodeFixedHeader(fixed_)), e)) {
    error = e.text;
    return false;
  }
  if (sync && (!platform::DataSync(jdt_, e) || !platform::DataSync(jdx_, e) ||
               !platform::DataSync(jhr_, e))) {
    error = e.text;
    return false;
  }
  committed_ = true;
  // Closing .jhr releases the lock.
  jdt_.Close(e);
  jdx_.Close(e);
  jhr_.Close(e);
  return true;
}

}  // namespace nuvarion::board::jam
