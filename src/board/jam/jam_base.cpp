#include "board/jam/jam_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "board/jam/jam_crc.h"

namespace nuvarion::board::jam {
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAt(int fd, off_t offset, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

bool ReadAt(int fd, off_t offset, size_t size, std::string& out) {
  out.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done,
                        offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

off_t SizeOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The lock every JAM tool uses: the first byte of .jhr.
bool LockFirstByte(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  while (::fcntl(fd, F_SETLKW, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void UnlockFirstByte(int fd) { LockFirstByte(fd, F_UNLCK); }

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
  int fd = -1;
  off_t size = 0;
  void Restore() const {
    if (fd >= 0 && ::ftruncate(fd, size) != 0) {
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

  Fd jhr(::open(jhr_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664));
  if (!jhr.ok()) {
    error = Reason("cannot open", jhr_path);
    return false;
  }
  if (!LockFirstByte(jhr.get(), F_WRLCK)) {
    error = Reason("cannot lock", jhr_path);
    return false;
  }
  // From here on the lock is held; closing jhr at the end releases it.
  struct Unlocker {
    int fd;
    ~Unlocker() { UnlockFirstByte(fd); }
  } unlocker{jhr.get()};

  // Another node may have changed the base since we last looked: the fixed
  // header is read afresh under the lock.
  FixedHeader fixed;
  off_t jhr_size = SizeOf(jhr.get());
  const bool fresh = jhr_size == 0;
  if (fresh) {
    fixed.date_created = LocalNow();
    auto block = EncodeFixedHeader(fixed);
    if (!WriteAt(jhr.get(), 0,
                 std::string_view(reinterpret_cast<const char*>(block.data()),
                                  block.size()))) {
      error = Reason("cannot write", jhr_path);
      Undo{jhr.get(), 0}.Restore();
      return false;
    }
    jhr_size = static_cast<off_t>(kFixedHeaderSize);
  } else {
    std::string block;
    if (jhr_size < static_cast<off_t>(kFixedHeaderSize) ||
        !ReadAt(jhr.get(), 0, kFixedHeaderSize, block) ||
        !DecodeFixedHeader(block, fixed)) {
      error = jhr_path + " is not a JAM base";
      return false;
    }
  }

  const int trunc = fresh ? O_TRUNC : 0;
  Fd jdt(::open(jdt_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | trunc, 0664));
  Fd jdx(::open(jdx_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | trunc, 0664));
  Fd jlr(::open(jlr_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664));
  for (auto [fd, path] : {std::pair{&jdt, &jdt_path}, std::pair{&jdx, &jdx_path},
                          std::pair{&jlr, &jlr_path}}) {
    if (!fd->ok()) {
      error = Reason("cannot open", *path);
      return false;
    }
  }

  const off_t jdt_size = SizeOf(jdt.get());
  const off_t jdx_size = SizeOf(jdx.get());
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

  const Undo undo[] = {{jdt.get(), jdt_size}, {jhr.get(), jhr_size},
                       {jdx.get(), jdx_size}};
  auto fail = [&](const std::string& what, const std::string& path) {
    error = Reason(what, path);
    for (const Undo& u : undo) u.Restore();
    auto old = EncodeFixedHeader(fixed);
    WriteAt(jhr.get(), 0,
            std::string_view(reinterpret_cast<const char*>(old.data()),
                             old.size()));
    return false;
  };

  if (!WriteAt(jdt.get(), jdt_size, message.text))
    return fail("cannot write", jdt_path);
  if (!WriteAt(jhr.get(), jhr_size, head)) return fail("cannot write", jhr_path);
  if (!WriteAt(jdx.get(), jdx_size,
               std::string_view(reinterpret_cast<const char*>(index_bytes.data()),
                                index_bytes.size())))
    return fail("cannot write", jdx_path);
  if (!WriteAt(jhr.get(), 0,
               std::string_view(reinterpret_cast<const char*>(block.data()),
                                block.size())))
    return fail("cannot write", jhr_path);
  if (options.sync) {
    if (::fdatasync(jdt.get()) != 0) return fail("cannot flush", jdt_path);
    if (::fdatasync(jdx.get()) != 0) return fail("cannot flush", jdx_path);
    if (::fdatasync(jhr.get()) != 0) return fail("cannot flush", jhr_path);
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
    Fd fd(::open(jhr_path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.ok()) {
      error = Reason("cannot open", jhr_path);
      return false;
    }
    if (st.st_size == 0) return true;  // made but never written: new
    std::string block;
    FixedHeader fixed;
    if (!ReadAt(fd.get(), 0, kFixedHeaderSize, block) ||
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

BaseReader::~BaseReader() {
  for (int fd : {jdt_, jdx_, jhr_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool BaseReader::Open(const std::string& base_path, std::string& error) {
  const std::string jhr_path = base_path + ".jhr";
  jhr_ = ::open(jhr_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (jhr_ < 0) {
    error = Reason("cannot open", jhr_path);
    return false;
  }
  if (!LockFirstByte(jhr_, F_RDLCK)) {
    error = Reason("cannot lock", jhr_path);
    return false;
  }
  std::string block;
  if (!ReadAt(jhr_, 0, kFixedHeaderSize, block) ||
      !DecodeFixedHeader(block, fixed_)) {
    error = jhr_path + " is not a JAM base";
    return false;
  }
  for (auto [fd, ext] : {std::pair{&jdt_, ".jdt"}, std::pair{&jdx_, ".jdx"}}) {
    const std::string path = base_path + ext;
    *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (*fd < 0) {
      error = Reason("cannot open", path);
      return false;
    }
  }
  count_ = static_cast<size_t>(SizeOf(jdx_)) / kIndexRecordSize;
  return true;
}

BaseReader::Slot BaseReader::Read(size_t index, Message& out,
                                  std::string& error) const {
  std::string bytes;
  if (index >= count_ ||
      !ReadAt(jdx_, static_cast<off_t>(index * kIndexRecordSize),
              kIndexRecordSize, bytes)) {
    error = "index position " + std::to_string(index) + " cannot be read";
    return Slot::kDamaged;
  }
  const IndexRecord rec =
      DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  if (rec.IsEmpty()) return Slot::kEmpty;
  const std::string where = "message " + std::to_string(NumberAt(index));
  if (!ReadAt(jhr_, rec.header_offset, kMessageHeaderSize, bytes) ||
      !DecodeMessageHeader(bytes, out.header)) {
    error = where + ": no header where the index points";
    return Slot::kDamaged;
  }
  if (out.header.attribute & attribute::kDeleted) return Slot::kEmpty;
  const off_t jhr_size = SizeOf(jhr_);
  const off_t jdt_size = SizeOf(jdt_);
  if (static_cast<off_t>(rec.header_offset + kMessageHeaderSize) +
              static_cast<off_t>(out.header.subfield_len) > jhr_size ||
      !ReadAt(jhr_, rec.header_offset + kMessageHeaderSize,
              out.header.subfield_len, bytes) ||
      !DecodeSubfields(bytes, out.subfields)) {
    error = where + ": its subfields are damaged";
    return Slot::kDamaged;
  }
  if (static_cast<off_t>(out.header.text_offset) +
              static_cast<off_t>(out.header.text_length) > jdt_size ||
      !ReadAt(jdt_, out.header.text_offset, out.header.text_length, out.text)) {
    error = where + ": its text lies outside the text file";
    return Slot::kDamaged;
  }
  return Slot::kMessage;
}

}  // namespace nuvarion::board::jam
