#include "board/messages/jam/jam_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include "board/messages/jam/jam_crc.h"
#include "platform/file.h"

namespace nuvarion::board::jam {
namespace {

using platform::File;
using platform::FileError;

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string_view Bytes(const auto& block) {
  return std::string_view(reinterpret_cast<const char*>(block.data()), block.size());
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirs(const std::string& dir, std::string& error) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = dir + " is not a folder";
    return false;
  }
  if (dir != "/" && dir != "." && !MakeDirs(DirName(dir), error)) return false;
  if (::mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST) {
    error = Reason("cannot make", dir);
    return false;
  }
  return true;
}

uint32_t LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return static_cast<uint32_t>(now + tm.tm_gmtoff);
}

uint32_t CrcOf(const Message& m, uint16_t id) {
  const std::string* s = m.Find(id);
  return s ? JamCrc(*s) : kNone;
}

// Where each file ended before this append, so a failure can cut them back.
struct Undo {
  const File* file = nullptr;
  off_t size = 0;
  void Restore() const {
    if (file != nullptr && file->is_open() && ::ftruncate(file->fd(), size) != 0) {
      // Nothing more can be done; the appended tail is unreferenced.
    }
  }
};

}  // namespace

bool AppendMessage(const std::string& base_path, const Message& message,
                   uint32_t& number, std::string& error,
                   const AppendOptions& options) {
  const std::string jhr_path = base_path + ".jhr";
  const std::string jdt_path = base_path + ".jdt";
  const std::string jdx_path = base_path + ".jdx";
  const std::string jlr_path = base_path + ".jlr";
  if (!MakeDirs(DirName(base_path), error)) return false;

  FileError failed;
  File jhr = platform::OpenForUpdate(jhr_path, O_CREAT, failed, 0664);
  if (!jhr.is_open()) {
    error = failed.text;
    return false;
  }
  if (platform::LockWithin(jhr, platform::LockKind::kExclusive, platform::kJamLockRange,
                           platform::LockWait{options.lock_wait, options.interrupted},
                           failed) != platform::LockResult::kLocked) {
    error = failed.text;
    return false;
  }
  // From here on the lock is held; closing jhr at the end releases it.
  struct Unlocker {
    const File& file;
    ~Unlocker() { platform::Unlock(file, platform::kJamLockRange); }
  } unlocker{jhr};

  // Another node may have changed the base since we last looked: the fixed
  // header is read afresh under the lock.
  FixedHeader fixed;
  off_t jhr_size = platform::SizeOf(jhr, failed);
  const bool fresh = jhr_size == 0;
  if (fresh) {
    fixed.date_created = LocalNow();
    if (!platform::WriteAt(jhr, 0, Bytes(EncodeFixedHeader(fixed)), failed)) {
      error = failed.text;
      Undo{&jhr, 0}.Restore();
      return false;
    }
    jhr_size = static_cast<off_t>(kFixedHeaderSize);
  } else {
    std::string block;
    if (jhr_size < static_cast<off_t>(kFixedHeaderSize) ||
        !platform::ReadExactly(jhr, 0, kFixedHeaderSize, block, failed) ||
        !DecodeFixedHeader(block, fixed)) {
      error = jhr_path + " is not a JAM base";
      return false;
    }
  }

  // The other three files are only written: a device such as /dev/full
  // takes writes (and fails them); a FIFO is refused.
  const int trunc = fresh ? O_TRUNC : 0;
  FileError open_failed[3];
  File jdt = platform::OpenForWriting(jdt_path, O_CREAT | trunc, open_failed[0], 0664);
  File jdx = platform::OpenForWriting(jdx_path, O_CREAT | trunc, open_failed[1], 0664);
  File jlr = platform::OpenForWriting(jlr_path, O_CREAT, open_failed[2], 0664);
  for (int i = 0; i < 3; ++i) {
    if (!(i == 0 ? jdt : i == 1 ? jdx : jlr).is_open()) {
      error = open_failed[i].text;
      return false;
    }
  }

  const off_t jdt_size = platform::SizeOf(jdt, failed);
  const off_t jdx_size = platform::SizeOf(jdx, failed);
  if (jdt_size < 0 || jdx_size < 0 || jhr_size < 0) {
    error = Reason("cannot read the size of", base_path);
    return false;
  }
  if (jdx_size % static_cast<off_t>(kIndexRecordSize) != 0) {
    error = jdx_path + " is damaged (its size is not a multiple of 8)";
    return false;
  }
  const uint64_t count = static_cast<uint64_t>(jdx_size) / kIndexRecordSize;

  MessageHeader header = message.header;
  header.text_offset = static_cast<uint32_t>(jdt_size);
  header.text_length = static_cast<uint32_t>(message.text.size());
  header.message_number = static_cast<uint32_t>(count + fixed.base_msg_num);
  header.msgid_crc = CrcOf(message, subfield::kMsgId);
  header.reply_crc = CrcOf(message, subfield::kReplyId);
  const std::string head = EncodeMessageHeader(header, message.subfields);
  if (static_cast<uint64_t>(jdt_size) + message.text.size() > kNone ||
      static_cast<uint64_t>(jhr_size) + head.size() > kNone ||
      count + fixed.base_msg_num >= kNone) {
    error = base_path + " is full (JAM offsets and numbers are 32-bit)";
    return false;
  }

  IndexRecord index;
  index.to_crc = CrcOf(message, subfield::kReceiverName);
  index.header_offset = static_cast<uint32_t>(jhr_size);
  const auto index_bytes = EncodeIndexRecord(index);

  FixedHeader updated = fixed;
  updated.active_msgs += 1;
  updated.mod_counter += 1;  // wraps to 0 as the format wants
  const auto block = EncodeFixedHeader(updated);

  const Undo undo[] = {{&jdt, jdt_size}, {&jhr, jhr_size}, {&jdx, jdx_size}};
  auto fail = [&] {
    error = failed.text;
    for (const Undo& u : undo) u.Restore();
    FileError ignored;
    platform::WriteAt(jhr, 0, Bytes(EncodeFixedHeader(fixed)), ignored);
    return false;
  };

  if (!platform::WriteAt(jdt, jdt_size, message.text, failed)) return fail();
  if (!platform::WriteAt(jhr, jhr_size, head, failed)) return fail();
  if (!platform::WriteAt(jdx, jdx_size, Bytes(index_bytes), failed)) return fail();
  if (!platform::WriteAt(jhr, 0, Bytes(block), failed)) return fail();
  if (options.sync) {
    if (!platform::DataSync(jdt, failed)) return fail();
    if (!platform::DataSync(jdx, failed)) return fail();
    if (!platform::DataSync(jhr, failed)) return fail();
  }
  number = header.message_number;
  return true;
}

bool CanOpenOrCreate(const std::string& base_path, std::string& error) {
  struct stat st;
  const std::string jhr_path = base_path + ".jhr";
  if (::stat(jhr_path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = jhr_path + " is not a file";
      return false;
    }
    FileError failed;
    const File jhr = platform::OpenForUpdate(jhr_path, 0, failed);
    if (!jhr.is_open()) {
      error = failed.text;
      return false;
    }
    if (st.st_size == 0) return true;  // made but never written: new
    std::string block;
    FixedHeader fixed;
    if (!platform::ReadExactly(jhr, 0, kFixedHeaderSize, block, failed) ||
        !DecodeFixedHeader(block, fixed)) {
      error = jhr_path + " is not a JAM base";
      return false;
    }
    for (const char* ext : {".jdt", ".jdx", ".jlr"}) {
      const std::string path = base_path + ext;
      if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a file";
        return false;
      }
    }
    return true;
  }
  // Not there yet: the nearest folder that exists must take new entries.
  std::string dir = DirName(base_path);
  while (::stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || dir == "/" || dir == ".") {
      error = Reason("cannot reach", dir);
      return false;
    }
    dir = DirName(dir);
  }
  if (!S_ISDIR(st.st_mode)) {
    error = dir + " is not a folder";
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = Reason("cannot write in", dir);
    return false;
  }
  return true;
}

bool BaseReader::Open(const std::string& base_path, std::string& error,
                      const platform::LockWait& wait) {
  const std::string jhr_path = base_path + ".jhr";
  FileError failed;
  jhr_ = platform::OpenForReading(jhr_path, failed);
  if (!jhr_.is_open()) {
    error = failed.text;
    return false;
  }
  const platform::LockResult locked = platform::LockWithin(
      jhr_, platform::LockKind::kShared, platform::kJamLockRange, wait, failed);
  if (locked != platform::LockResult::kLocked) {
    error = locked == platform::LockResult::kBusy
                ? base_path + " is busy: " + failed.text
                : failed.text;
    return false;
  }
  std::string block;
  if (!platform::ReadExactly(jhr_, 0, kFixedHeaderSize, block, failed) ||
      !DecodeFixedHeader(block, fixed_)) {
    error = jhr_path + " is not a JAM base";
    return false;
  }
  for (auto [file, ext] : {std::pair{&jdt_, ".jdt"}, std::pair{&jdx_, ".jdx"}}) {
    *file = platform::OpenForReading(base_path + ext, failed);
    if (!file->is_open()) {
      error = failed.text;
      return false;
    }
  }
  const off_t jdx_size = platform::SizeOf(jdx_, failed);
  if (jdx_size < 0) {
    error = failed.text;
    return false;
  }
  count_ = static_cast<size_t>(jdx_size) / kIndexRecordSize;
  return true;
}

BaseReader::Slot BaseReader::Read(size_t index, Message& out,
                                  std::string& error) const {
  std::string bytes;
  FileError failed;
  if (index >= count_ ||
      !platform::ReadExactly(jdx_, static_cast<off_t>(index * kIndexRecordSize),
              kIndexRecordSize, bytes, failed)) {
    error = "index position " + std::to_string(index) + " cannot be read";
    return Slot::kDamaged;
  }
  const IndexRecord rec =
      DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  if (rec.IsEmpty()) return Slot::kEmpty;
  const std::string where = "message " + std::to_string(NumberAt(index));
  if (!platform::ReadExactly(jhr_, rec.header_offset, kMessageHeaderSize,
                             bytes, failed) ||
      !DecodeMessageHeader(bytes, out.header)) {
    error = where + ": no header where the index points";
    return Slot::kDamaged;
  }
  if (out.header.attribute & attribute::kDeleted) return Slot::kEmpty;
  const off_t jhr_size = platform::SizeOf(jhr_, failed);
  const off_t jdt_size = platform::SizeOf(jdt_, failed);
  if (static_cast<off_t>(rec.header_offset + kMessageHeaderSize) +
              static_cast<off_t>(out.header.subfield_len) > jhr_size ||
      !platform::ReadExactly(jhr_, rec.header_offset + kMessageHeaderSize,
              out.header.subfield_len, bytes, failed) ||
      !DecodeSubfields(bytes, out.subfields)) {
    error = where + ": its subfields are damaged";
    return Slot::kDamaged;
  }
  if (static_cast<off_t>(out.header.text_offset) +
              static_cast<off_t>(out.header.text_length) > jdt_size ||
      !platform::ReadExactly(jdt_, out.header.text_offset,
                             out.header.text_length, out.text, failed)) {
    error = where + ": its text lies outside the text file";
    return Slot::kDamaged;
  }
  return Slot::kMessage;
}

}  // namespace nuvarion::board::jam
