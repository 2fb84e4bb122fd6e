#include "board/messages/jam/jam_base.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "board/messages/jam/jam_crc.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/time_format.h"

namespace nuvarion::board::jam {
namespace {

using platform::File;
using platform::FileError;

// A text is copied into .jdt in blocks of this size.
constexpr size_t kTextBlock = 256 * 1024;

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string_view Bytes(const auto& block) {
  return std::string_view(reinterpret_cast<const char*>(block.data()),
                          block.size());
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeDirs(const std::string& dir, std::string& error) {
  platform::FileInfo info;
  if (platform::CurrentEnv().Stat(dir, info) == 0) {
    if (info.kind == platform::FileKind::kDirectory) return true;
    error = dir + " is not a folder";
    return false;
  }
  if (dir != "/" && dir != "." && !MakeDirs(DirName(dir), error)) return false;
  platform::FileError failed;
  if (!platform::MakeDirectory(dir, failed)) {
    errno = failed.code;
    error = Reason("cannot make", dir);
    return false;
  }
  return true;
}

uint32_t LocalNow() {
  return platform::LocalStampOf(platform::CurrentEnv().NowSeconds());
}

uint32_t CrcOf(const Message& m, uint16_t id) {
  const std::string* s = m.Find(id);
  return s ? JamCrc(*s) : kNone;
}

// Cuts a file back to where it ended before this append.
void CutBack(const File& file, off_t size) {
  if (file.is_open() && platform::CurrentEnv().Truncate(file.fd(), size) != 0) {
    // Nothing more can be done; the appended tail is unreferenced.
  }
}

// A header at `offset` of .jhr with its subfields inside the file.
bool HeaderAt(ReadWindow& window, const File& jhr, off_t jhr_size,
              uint64_t offset, MessageHeader& header) {
  std::string_view bytes;
  FileError failed;
  return offset + kMessageHeaderSize <= static_cast<uint64_t>(jhr_size) &&
         window.Get(jhr, static_cast<off_t>(offset), kMessageHeaderSize, bytes,
                    failed) &&
         DecodeMessageHeader(bytes, header) &&
         offset + kMessageHeaderSize + header.subfield_len <=
             static_cast<uint64_t>(jhr_size);
}

// How far back from the end of the index the last message is looked for:
// a base ending in more empty places than this is taken as whole.
constexpr uint64_t kEmptyTailLimit = 8192;
// How many headers past the last indexed one an append looks at.
constexpr size_t kWriterWalk = 64;

struct Tail {
  std::string damage;  // "" when the ends agree
  std::vector<std::pair<uint32_t, uint32_t>> unindexed;  // offset, number
};

// Compares the ends of the files, touching only their tails: the last
// indexed message's header must lie in .jhr and its text in .jdt, and .jhr
// must hold no messages past the index beyond the one header an append
// killed midway can leave. A reader (`collect`) gathers every header past
// the index; a writer stops at the first sign of damage.
Tail CheckTail(const std::string& base_path, const File& jhr, off_t jhr_size,
               const FixedHeader& fixed, const File* jdx, off_t jdx_size,
               off_t jdt_size, bool collect) {
  Tail tail;
  const uint64_t count = static_cast<uint64_t>(jdx_size) / kIndexRecordSize;
  if (jdx_size % static_cast<off_t>(kIndexRecordSize) != 0) {
    tail.damage =
        base_path + ".jdx is damaged (its size is not a multiple of 8)";
    if (!collect) return tail;
  }
  ReadWindow window(collect ? 256 * 1024 : 4096);
  FileError failed;
  int64_t last_number = static_cast<int64_t>(fixed.base_msg_num) - 1;
  uint64_t walk_from = kFixedHeaderSize;
  bool located = count == 0;
  for (uint64_t pos = count;
       pos > 0 && count - pos < kEmptyTailLimit && !located;) {
    const uint64_t n = std::min<uint64_t>(pos, 512);
    pos -= n;
    std::string_view block;
    if (jdx == nullptr ||
        !window.Get(*jdx, static_cast<off_t>(pos * kIndexRecordSize),
                    n * kIndexRecordSize, block, failed)) {
      tail.damage = failed.text;
      return tail;
    }
    for (uint64_t i = n; i-- > 0;) {
      const IndexRecord rec =
          DecodeIndexRecord(reinterpret_cast<const uint8_t*>(block.data()) +
                            i * kIndexRecordSize);
      if (rec.IsEmpty()) continue;
      const uint64_t number = fixed.base_msg_num + pos + i;
      const std::string which = "message " + std::to_string(number);
      MessageHeader h;
      if (!HeaderAt(window, jhr, jhr_size, rec.header_offset, h)) {
        tail.damage = base_path + ".jhr is cut short: " + which +
                      " has no whole header where the index points";
        return tail;
      }
      const uint64_t text_end = uint64_t{h.text_offset} + h.text_length;
      if (text_end > static_cast<uint64_t>(jdt_size)) {
        tail.damage = base_path + ".jdt is cut short: it ends at byte " +
                      std::to_string(jdt_size) + ", the text of " + which +
                      " at byte " + std::to_string(text_end);
        if (!collect) return tail;
      }
      last_number = static_cast<int64_t>(number);
      walk_from =
          uint64_t{rec.header_offset} + kMessageHeaderSize + h.subfield_len;
      located = true;
      break;
    }
  }
  if (!located) return tail;
  // Headers past the last indexed one: rewritten headers of earlier
  // messages are passed over; later numbers are messages the index lacks.
  size_t beyond = 0;
  uint64_t at = walk_from;
  for (size_t steps = 0; collect || steps < kWriterWalk; ++steps) {
    MessageHeader h;
    if (!HeaderAt(window, jhr, jhr_size, at, h))
      break;  // the end, or a torn tail
    if (static_cast<int64_t>(h.message_number) > last_number) {
      ++beyond;
      if (collect)
        tail.unindexed.emplace_back(static_cast<uint32_t>(at),
                                    h.message_number);
      else if (beyond >= 2)
        break;
    }
    at += kMessageHeaderSize + h.subfield_len;
  }
  const bool index_short = fixed.active_msgs > count || beyond >= 2;
  if (!index_short) {
    tail.unindexed.clear();
  } else if (tail.damage.empty()) {
    tail.damage = base_path + ".jdx is cut short: " +
                  (fixed.active_msgs > count
                       ? "it indexes " + std::to_string(count) + " of the " +
                             std::to_string(fixed.active_msgs) +
                             " messages the base counts"
                       : ".jhr holds messages past its " +
                             std::to_string(count) + " records");
  }
  return tail;
}

class StringSource : public TextSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  long Read(char* buffer, size_t size, std::string&) override {
    const size_t n = std::min(size, text_.size());
    std::memcpy(buffer, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view text_;
};

// Releases the lock on .jhr's first byte when it goes.
struct HeldLock {
  const File* jhr = nullptr;  // none: not taken
  HeldLock() = default;
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() {
    if (jhr != nullptr) platform::Unlock(*jhr, platform::kJamLockRange);
  }
};

// One append's base while it is open: the four files, the lock on .jhr's
// first byte, and what the fixed header and the sizes said once the lock
// was taken. Members go in reverse: the data files close, then the lock is
// released, then .jhr closes.
struct AppendBase {
  explicit AppendBase(const std::string& base_path) : path(base_path) {}
  std::string FilePath(const char* ext) const { return path + ext; }

  const std::string path;
  File jhr;
  HeldLock lock;
  File jdt, jdx, jlr;
  FixedHeader fixed;
  bool fresh = false;
  off_t jhr_size = 0, jdt_size = 0, jdx_size = 0;
  uint64_t count = 0;  // index records, so the new message's place
};

std::string FullText(const std::string& base_path) {
  return base_path + " is full (JAM offsets and numbers are 32-bit)";
}

// Opens .jhr (made with its folders when the base is new) and takes the
// lock every JAM tool takes.
bool OpenAndLock(AppendBase& base, const AppendOptions& options,
                 std::string& error) {
  if (!MakeDirs(DirName(base.path), error)) return false;
  FileError failed;
  base.jhr = platform::OpenForUpdate(base.FilePath(".jhr"), O_CREAT, failed);
  if (base.jhr.is_open() &&
      platform::LockWithin(
          base.jhr, platform::LockKind::kExclusive, platform::kJamLockRange,
          platform::LockWait{options.lock_wait, options.interrupted},
          failed) == platform::LockResult::kLocked) {
    base.lock.jhr = &base.jhr;
    return true;
  }
  error = failed.text;
  return false;
}

// Another node may have changed the base since we last looked: the fixed
// header is read afresh under the lock, or written when the base is new.
bool ReadFixedHeader(AppendBase& base, std::string& error) {
  FileError failed;
  base.jhr_size = platform::SizeOf(base.jhr, failed);
  base.fresh = base.jhr_size == 0;
  if (base.fresh) {
    base.fixed.date_created = LocalNow();
    if (!platform::WriteAt(base.jhr, 0, Bytes(EncodeFixedHeader(base.fixed)),
                           failed)) {
      error = failed.text;
      CutBack(base.jhr, 0);
      return false;
    }
    base.jhr_size = static_cast<off_t>(kFixedHeaderSize);
    return true;
  }
  std::string block;
  if (base.jhr_size < static_cast<off_t>(kFixedHeaderSize) ||
      !platform::ReadExactly(base.jhr, 0, kFixedHeaderSize, block, failed) ||
      !DecodeFixedHeader(block, base.fixed)) {
    error = base.FilePath(".jhr") + " is not a JAM base";
    return false;
  }
  return true;
}

// The other three files are only written: a device such as /dev/full
// takes writes (and fails them); a FIFO is refused. All three are opened
// (and made) before the first failure is told.
bool OpenDataFiles(AppendBase& base, std::string& error) {
  const int trunc = base.fresh ? O_TRUNC : 0;
  FileError failed[3];
  base.jdt = platform::OpenForWriting(base.FilePath(".jdt"), O_CREAT | trunc,
                                      failed[0]);
  base.jdx = platform::OpenForWriting(base.FilePath(".jdx"), O_CREAT | trunc,
                                      failed[1]);
  base.jlr =
      platform::OpenForWriting(base.FilePath(".jlr"), O_CREAT, failed[2]);
  const File* files[3] = {&base.jdt, &base.jdx, &base.jlr};
  for (int i = 0; i < 3; ++i) {
    if (!files[i]->is_open()) {
      error = failed[i].text;
      return false;
    }
  }
  FileError size_failed;
  base.jdt_size = platform::SizeOf(base.jdt, size_failed);
  base.jdx_size = platform::SizeOf(base.jdx, size_failed);
  if (base.jdt_size < 0 || base.jdx_size < 0 || base.jhr_size < 0) {
    error = Reason("cannot read the size of", base.path);
    return false;
  }
  return true;
}

// What is already there must be whole: a text or index cut short would
// have this message written over another one's place.
bool CheckWhole(AppendBase& base, std::string& error) {
  File jdx_read;
  if (base.jdx_size >= static_cast<off_t>(kIndexRecordSize)) {
    FileError failed;
    jdx_read = platform::OpenForReading(base.FilePath(".jdx"), failed);
    if (!jdx_read.is_open()) {
      error = failed.text;
      return false;
    }
  }
  const Tail tail = CheckTail(base.path, base.jhr, base.jhr_size, base.fixed,
                              &jdx_read, base.jdx_size, base.jdt_size, false);
  if (!tail.damage.empty()) {
    error = tail.damage;
    return false;
  }
  base.count = static_cast<uint64_t>(base.jdx_size) / kIndexRecordSize;
  if (base.count + base.fixed.base_msg_num >= kNone) {
    error = FullText(base.path);
    return false;
  }
  return true;
}

// The text goes first, block by block, straight from its source, to the
// end of .jdt.
bool WriteText(const AppendBase& base, TextSource& text, uint64_t& length,
               FileError& failed) {
  // Not zero-filled: a short text touches only the first page of it.
  const std::unique_ptr<char[]> block(new char[kTextBlock]);
  for (;;) {
    std::string source_error;
    const long got = text.Read(block.get(), kTextBlock, source_error);
    if (got < 0) {
      failed.text = source_error;
      return false;
    }
    if (got == 0) return true;
    if (static_cast<uint64_t>(base.jdt_size) + length +
            static_cast<uint64_t>(got) >
        kNone) {
      failed.text = FullText(base.path);
      return false;
    }
    if (!platform::WriteAt(
            base.jdt, base.jdt_size + static_cast<off_t>(length),
            std::string_view(block.get(), static_cast<size_t>(got)), failed))
      return false;
    length += static_cast<uint64_t>(got);
  }
}

// The message's header as it goes into .jhr: its place in the other two
// files, its number and the CRCs of its MSGID and REPLY.
MessageHeader HeaderFor(const AppendBase& base, const Message& message,
                        uint64_t text_length) {
  MessageHeader header = message.header;
  header.text_offset = static_cast<uint32_t>(base.jdt_size);
  header.text_length = static_cast<uint32_t>(text_length);
  header.message_number =
      static_cast<uint32_t>(base.count + base.fixed.base_msg_num);
  header.msgid_crc = CrcOf(message, subfield::kMsgId);
  header.reply_crc = CrcOf(message, subfield::kReplyId);
  return header;
}

// The header with its subfields at the end of .jhr.
bool WriteHeader(const AppendBase& base, const MessageHeader& header,
                 const Message& message, FileError& failed) {
  const std::string head = EncodeMessageHeader(header, message.subfields);
  if (static_cast<uint64_t>(base.jhr_size) + head.size() > kNone) {
    failed.text = FullText(base.path);
    return false;
  }
  return platform::WriteAt(base.jhr, base.jhr_size, head, failed);
}

// The index record pointing at the new header, at the end of .jdx.
bool WriteIndex(const AppendBase& base, const Message& message,
                FileError& failed) {
  IndexRecord index;
  index.to_crc = CrcOf(message, subfield::kReceiverName);
  index.header_offset = static_cast<uint32_t>(base.jhr_size);
  return platform::WriteAt(base.jdx, base.jdx_size,
                           Bytes(EncodeIndexRecord(index)), failed);
}

// The fixed header counts the message last, so a reader never counts one
// that is not all there.
bool UpdateBaseHeader(const AppendBase& base, FileError& failed) {
  FixedHeader updated = base.fixed;
  updated.active_msgs += 1;
  updated.mod_counter += 1;  // wraps to 0 as the format wants
  return platform::WriteAt(base.jhr, 0, Bytes(EncodeFixedHeader(updated)),
                           failed);
}

bool SyncFiles(const AppendBase& base, FileError& failed) {
  return platform::DataSync(base.jdt, failed) &&
         platform::DataSync(base.jdx, failed) &&
         platform::DataSync(base.jhr, failed);
}

// A failed append leaves the base as it found it: each file cut back to its
// old end, the old fixed header in place.
void RollBack(const AppendBase& base) {
  CutBack(base.jdt, base.jdt_size);
  CutBack(base.jhr, base.jhr_size);
  CutBack(base.jdx, base.jdx_size);
  FileError ignored;
  platform::WriteAt(base.jhr, 0, Bytes(EncodeFixedHeader(base.fixed)), ignored);
}

// The steps that write: text, header, index, fixed header, flush.
bool WriteMessage(const AppendBase& base, const Message& message,
                  TextSource& text, bool sync, uint32_t& number,
                  FileError& failed) {
  uint64_t text_length = 0;
  if (!WriteText(base, text, text_length, failed)) return false;
  const MessageHeader header = HeaderFor(base, message, text_length);
  if (!WriteHeader(base, header, message, failed) ||
      !WriteIndex(base, message, failed) || !UpdateBaseHeader(base, failed) ||
      (sync && !SyncFiles(base, failed))) {
    return false;
  }
  number = header.message_number;
  return true;
}

}  // namespace

bool AppendMessage(const std::string& base_path, const Message& message,
                   uint32_t& number, std::string& error,
                   const AppendOptions& options) {
  StringSource text(message.text);
  return AppendMessage(base_path, message, text, number, error, options);
}

bool AppendMessage(const std::string& base_path, const Message& message,
                   TextSource& text, uint32_t& number, std::string& error,
                   const AppendOptions& options) {
  AppendBase base(base_path);
  if (!OpenAndLock(base, options, error) || !ReadFixedHeader(base, error) ||
      !OpenDataFiles(base, error) || !CheckWhole(base, error)) {
    return false;
  }
  FileError failed;
  if (!WriteMessage(base, message, text, options.sync, number, failed)) {
    error = failed.text;
    RollBack(base);
    return false;
  }
  return true;
}

bool CanOpenOrCreate(const std::string& base_path, std::string& error) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileInfo info;
  const std::string jhr_path = base_path + ".jhr";
  if (env.Stat(jhr_path, info) == 0) {
    if (info.kind != platform::FileKind::kRegular) {
      error = jhr_path + " is not a file";
      return false;
    }
    FileError failed;
    const File jhr = platform::OpenForUpdate(jhr_path, 0, failed);
    if (!jhr.is_open()) {
      error = failed.text;
      return false;
    }
    if (info.size == 0) return true;  // made but never written: new
    std::string block;
    FixedHeader fixed;
    if (!platform::ReadExactly(jhr, 0, kFixedHeaderSize, block, failed) ||
        !DecodeFixedHeader(block, fixed)) {
      error = jhr_path + " is not a JAM base";
      return false;
    }
    for (const char* ext : {".jdt", ".jdx", ".jlr"}) {
      const std::string path = base_path + ext;
      if (env.Stat(path, info) == 0 &&
          info.kind != platform::FileKind::kRegular) {
        error = path + " is not a file";
        return false;
      }
    }
    return true;
  }
  // Not there yet: the nearest folder that exists must take new entries.
  std::string dir = DirName(base_path);
  while (env.Stat(dir, info) != 0) {
    if (errno != ENOENT || dir == "/" || dir == ".") {
      error = Reason("cannot reach", dir);
      return false;
    }
    dir = DirName(dir);
  }
  if (info.kind != platform::FileKind::kDirectory) {
    error = dir + " is not a folder";
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = Reason("cannot write in", dir);
    return false;
  }
  return true;
}

BaseReader::BaseReader()
    : index_window_(64 * 1024),
      header_window_(256 * 1024),
      text_window_(1024 * 1024) {}

BaseReader::~BaseReader() = default;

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
  for (auto [file, ext] :
       {std::pair{&jdt_, ".jdt"}, std::pair{&jdx_, ".jdx"}}) {
    *file = platform::OpenForReading(base_path + ext, failed);
    if (!file->is_open()) {
      error = failed.text;
      return false;
    }
  }
  // No writer changes the files while the shared lock is held: their sizes
  // are taken once.
  jhr_size_ = platform::SizeOf(jhr_, failed);
  jdt_size_ = jhr_size_ < 0 ? -1 : platform::SizeOf(jdt_, failed);
  const off_t jdx_size = jdt_size_ < 0 ? -1 : platform::SizeOf(jdx_, failed);
  if (jdx_size < 0) {
    error = failed.text;
    return false;
  }
  count_ = static_cast<size_t>(jdx_size) / kIndexRecordSize;
  Tail tail = CheckTail(base_path, jhr_, jhr_size_, fixed_, &jdx_, jdx_size,
                        jdt_size_, true);
  damage_ = std::move(tail.damage);
  // Numbers are 32-bit: index positions that the base message number would
  // carry past the last one have no number to be found by, and are not read.
  const uint64_t numbered = uint64_t{kNone} - fixed_.base_msg_num + 1;
  if (count_ > numbered) {
    count_ = static_cast<size_t>(numbered);
    if (damage_.empty())
      damage_ = base_path +
                ".jdx is damaged: it indexes messages past number " +
                std::to_string(kNone) + " (base message number " +
                std::to_string(fixed_.base_msg_num) + ")";
  }
  unindexed_.clear();
  for (const auto& [offset, number] : tail.unindexed)
    unindexed_.push_back({offset, number});
  return true;
}

size_t BaseReader::IndexOf(uint32_t number) const {
  if (number >= fixed_.base_msg_num && number - fixed_.base_msg_num < count_)
    return number - fixed_.base_msg_num;
  for (size_t i = 0; i < unindexed_.size(); ++i) {
    if (unindexed_[i].number == number) return count_ + i;
  }
  return size();
}

BaseReader::Slot BaseReader::ReadHeader(size_t index, Message& out,
                                        std::string& error) {
  out.text.clear();
  const Slot slot = ReadHeader(index, out.header, views_, error);
  if (slot != Slot::kMessage) return slot;
  out.subfields.resize(views_.size());
  for (size_t i = 0; i < views_.size(); ++i) {
    out.subfields[i].id = views_[i].id;
    out.subfields[i].data.assign(views_[i].data.data(), views_[i].data.size());
  }
  return slot;
}

BaseReader::Slot BaseReader::ReadHeader(size_t index, MessageHeader& header,
                                        std::vector<SubfieldView>& subfields,
                                        std::string& error) {
  subfields.clear();
  return ReadHeader(
      index, header,
      [&](uint16_t id, std::string_view data) {
        subfields.push_back(SubfieldView{id, data});
      },
      error);
}

BaseReader::Slot BaseReader::SubfieldsDamaged(size_t index,
                                              std::string& error) const {
  error = "message " + std::to_string(NumberAt(index)) +
          ": its subfields are damaged";
  return Slot::kDamaged;
}

BaseReader::Slot BaseReader::ReadHeaderBytes(size_t index,
                                             MessageHeader& header,
                                             std::string_view& subfields,
                                             std::string& error) {
  FileError failed;
  uint32_t header_offset;
  if (index < count_) {
    std::string_view bytes;
    if (!index_window_.Get(jdx_, static_cast<off_t>(index * kIndexRecordSize),
                           kIndexRecordSize, bytes, failed)) {
      error = "index position " + std::to_string(index) + " cannot be read";
      return Slot::kDamaged;
    }
    const IndexRecord rec =
        DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
    if (rec.IsEmpty()) return Slot::kEmpty;
    header_offset = rec.header_offset;
  } else if (index < size()) {
    header_offset = unindexed_[index - count_].offset;
  } else {
    error = "index position " + std::to_string(index) + " cannot be read";
    return Slot::kDamaged;
  }
  // One call mostly serves the header and its subfields both: the window
  // gives what it holds past the header's start.
  std::string_view bytes;
  const off_t end = static_cast<off_t>(header_offset) +
                    static_cast<off_t>(kMessageHeaderSize);
  if (!header_window_.GetFrom(jhr_, header_offset, kMessageHeaderSize, bytes,
                              failed) ||
      !DecodeMessageHeader(bytes, header)) {
    error = "message " + std::to_string(NumberAt(index)) +
            ": no header where the index points";
    return Slot::kDamaged;
  }
  if (header.attribute & attribute::kDeleted) return Slot::kEmpty;
  // The index slot gives the number (base number + position); a header
  // that says another is not this slot's message: the index points into
  // the wrong place, or a tool renumbered one file and not the other.
  if (index < count_ && header.message_number != NumberAt(index)) {
    error = "message " + std::to_string(NumberAt(index)) +
            ": the header where the index points is numbered " +
            std::to_string(header.message_number);
    return Slot::kDamaged;
  }
  bool whole = end + static_cast<off_t>(header.subfield_len) <= jhr_size_;
  if (whole && bytes.size() - kMessageHeaderSize >= header.subfield_len)
    bytes = bytes.substr(kMessageHeaderSize, header.subfield_len);
  else if (whole)
    whole = header_window_.Get(jhr_, end, header.subfield_len, bytes, failed);
  if (!whole) return SubfieldsDamaged(index, error);
  subfields = bytes;
  return Slot::kMessage;
}

bool BaseReader::ReadText(const MessageHeader& h, std::string& out,
                          std::string& error, size_t limit) {
  out.clear();
  const off_t start = std::min<off_t>(h.text_offset, jdt_size_);
  const off_t end = std::min<off_t>(
      static_cast<off_t>(h.text_offset) + h.text_length, jdt_size_);
  const size_t size = std::min<size_t>(static_cast<size_t>(end - start), limit);
  FileError failed;
  if (size < static_cast<size_t>(end - start)) {
    out.resize(size);
    const ssize_t got =
        platform::ReadUpTo(jdt_, start, out.data(), size, failed);
    if (got < 0) {
      out.clear();
      error =
          "message " + std::to_string(h.message_number) + ": " + failed.text;
      return false;
    }
    out.resize(static_cast<size_t>(got));
  } else {
    std::string_view bytes;
    if (size > 0 && !text_window_.Get(jdt_, start, size, bytes, failed)) {
      error =
          "message " + std::to_string(h.message_number) + ": " + failed.text;
      return false;
    }
    out.assign(bytes.data(), bytes.size());
  }
  if (!TextIsWhole(h) && size < limit) {
    error = "message " + std::to_string(h.message_number) +
            ": its text lies outside the text file";
    return false;
  }
  return true;
}

BaseReader::Slot BaseReader::Read(size_t index, Message& out,
                                  std::string& error) {
  const Slot slot = ReadHeader(index, out, error);
  if (slot != Slot::kMessage) return slot;
  return ReadText(out.header, out.text, error) ? Slot::kMessage
                                               : Slot::kDamaged;
}

}  // namespace nuvarion::board::jam
