#include "board/user_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "board/year_bytes.h"
#include "platform/text_file.h"

namespace nuvarion::board {
namespace {

using host::UserRecord;

// Holds an exclusive lock on the lock file for its lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (::fcntl(fd_, F_SETLKW, &fl) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool ReadRecords(const std::string& path, std::vector<UserRecord>& out,
                 std::string& error) {
  out.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // no users yet
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  if (!platform::ReadBinaryFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  // A trailing fragment can only come from a foreign writer; it is ignored.
  for (size_t off = 0; off + UserRecord::kSize <= bytes.size();
       off += UserRecord::kSize) {
    UserRecord r;
    std::memcpy(r.data(), bytes.data() + off, UserRecord::kSize);
    out.push_back(r);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file with `all`: temporary file, fsync, rename.
bool WriteRecords(const std::string& path, const std::vector<UserRecord>& all,
                  std::string& error) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const UserRecord& r : all) ok = ok && WriteAll(fd, r.data(), r.size());
  ok = ok && ::fsync(fd) == 0;
  int saved_errno = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    if (ok) saved_errno = errno;
    ::unlink(tmp.c_str());
    error = "cannot write " + path + ": " + std::strerror(saved_errno);
    return false;
  }
  std::string dir = path.substr(0, path.rfind('/') + 1);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

UserBase::UserBase(std::string dir)
    : path_(dir + "users.dat"), lock_path_(dir + "users.lck") {}

bool UserBase::LoadAll(std::vector<UserRecord>& out, std::string& error) const {
  return ReadRecords(path_, out, error);
}

bool UserBase::Find(std::string_view name, UserRecord& out,
                    std::string& error) const {
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  for (const UserRecord& r : all) {
    if (SameName(r.Name(), name)) {
      out = r;
      return true;
    }
  }
  return false;
}

bool UserBase::ConvertToTwoDigitYears(int& converted, std::string& error) {
  converted = 0;
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  auto unmarked = [](const UserRecord& r) {
    return r.Byte(UserRecord::kYearFormatOffset) != UserRecord::kTwoDigitYears;
  };
  if (std::none_of(all.begin(), all.end(), unmarked)) return true;
  FileLock lock(lock_path_);
  if (!lock.ok()) {
    error = "cannot lock " + lock_path_ + ": " + std::strerror(errno);
    return false;
  }
  if (!ReadRecords(path_, all, error)) return false;
  for (UserRecord& r : all) converted += board::ConvertToTwoDigitYears(r) ? 1 : 0;
  return converted == 0 || WriteRecords(path_, all, error);
}

bool UserBase::Save(const UserRecord& record, std::string& error) {
  bool exists = false;
  return Store(record, false, exists, error);
}

bool UserBase::Create(const UserRecord& record, bool& exists,
                      std::string& error) {
  exists = false;
  return Store(record, true, exists, error);
}

bool UserBase::Store(const UserRecord& record, bool only_if_new, bool& exists,
                     std::string& error) {
  FileLock lock(lock_path_);
  if (!lock.ok()) {
    error = "cannot lock " + lock_path_ + ": " + std::strerror(errno);
    return false;
  }
  std::vector<UserRecord> all;
  if (!ReadRecords(path_, all, error)) return false;
  bool replaced = false;
  for (UserRecord& r : all) {
    if (SameName(r.Name(), record.Name())) {
      if (only_if_new) {
        exists = true;
        return false;
      }
      r = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) all.push_back(record);

  return WriteRecords(path_, all, error);
}

}  // namespace nuvarion::board
