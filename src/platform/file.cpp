#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace nuvarion::platform {
namespace {

bool Fail(FileError& error, int code, std::string text) {
  error.code = code;
  error.text = std::move(text);
  errno = code;
  return false;
}

bool FailWith(FileError& error, const char* what, const std::string& path,
              int code = errno) {
  return Fail(error, code,
              std::string(what) + " " + path + ": " + std::strerror(code));
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not an ordinary file";
}

enum class Accept { kRegular, kRegularOrCharDevice };

File Open(const std::string& path, int flags, mode_t mode, Accept accept,
          const char* refused, FileError& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int code = errno;
    struct stat st;
    // A FIFO opened for writing without a reader, and a socket, say ENXIO;
    // they are refused like any file that is not a regular one.
    if (code == ENXIO && ::stat(path.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode)) {
      Fail(error, EINVAL,
           path + " " + refused + ": it is " + KindOf(st.st_mode));
    } else {
      FailWith(error, "cannot open", path, code);
    }
    return File();
  }
  File file(fd, path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    FailWith(error, "cannot open", path);
    return File();
  }
  const bool ok =
      S_ISREG(st.st_mode) ||
      (accept == Accept::kRegularOrCharDevice && S_ISCHR(st.st_mode));
  if (!ok) {
    Fail(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
         path + " " + refused + ": it is " + KindOf(st.st_mode));
    return File();
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    FailWith(error, "cannot open", path);
    return File();
  }
  return file;
}

int ModeFor(LockKind kind) {
  return kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
}

struct flock Range(short type, ByteRange range) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = range.start;
  fl.l_len = range.length;
  return fl;
}

}  // namespace

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

int File::Release() { return std::exchange(fd_, -1); }

bool File::Close(FileError& error) {
  if (fd_ < 0) return true;
  // close() is not repeated after EINTR on Linux: the descriptor is gone.
  if (::close(std::exchange(fd_, -1)) != 0)
    return FailWith(error, "cannot write", path_);
  return true;
}

File OpenForReading(const std::string& path, FileError& error) {
  return Open(path, O_RDONLY, 0, Accept::kRegular, "cannot be read", error);
}

File OpenForUpdate(const std::string& path, int flags, FileError& error,
                   mode_t mode) {
  return Open(path, O_RDWR | (flags & (O_CREAT | O_TRUNC | O_EXCL)), mode,
              Accept::kRegular, "cannot be read", error);
}

File OpenForWriting(const std::string& path, int flags, FileError& error,
                    mode_t mode) {
  return Open(path,
              O_WRONLY | (flags & (O_CREAT | O_TRUNC | O_EXCL | O_APPEND)),
              mode, Accept::kRegularOrCharDevice, "cannot be written", error);
}

bool WriteAll(const File& file, std::string_view data, FileError& error) {
  while (!data.empty()) {
    const ssize_t n = ::write(file.fd(), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return FailWith(error, "cannot write", file.path(),
                      n == 0 ? ENOSPC : errno);
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteAt(const File& file, off_t offset, std::string_view data,
             FileError& error) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(file.fd(), data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return FailWith(error, "cannot write", file.path(),
                      n == 0 ? ENOSPC : errno);
    data.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

ssize_t ReadSome(const File& file, void* buffer, size_t size,
                 FileError& error) {
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      FailWith(error, "cannot read", file.path());
      return -1;
    }
  }
}

ssize_t ReadUpTo(const File& file, off_t offset, void* buffer, size_t size,
                 FileError& error) {
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(file.fd(), out + done, size - done,
                              offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailWith(error, "cannot read", file.path());
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool ReadExactly(const File& file, off_t offset, size_t size, std::string& out,
                 FileError& error) {
  out.assign(size, '\0');
  const ssize_t n = ReadUpTo(file, offset, out.data(), size, error);
  if (n < 0) return false;
  if (static_cast<size_t>(n) < size) {
    return Fail(error, EIO,
                file.path() + " ends before byte " +
                    std::to_string(offset + static_cast<off_t>(size)));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out,
                   FileError& error) {
  File file = OpenForReading(path, error);
  if (!file.is_open()) return false;
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ReadSome(file, buf, sizeof buf, error);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

off_t SizeOf(const File& file, FileError& error) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) {
    FailWith(error, "cannot read the size of", file.path());
    return -1;
  }
  return st.st_size;
}

bool Sync(const File& file, FileError& error) {
  if (::fsync(file.fd()) != 0)
    return FailWith(error, "cannot flush", file.path());
  return true;
}

bool DataSync(const File& file, FileError& error) {
  if (::fdatasync(file.fd()) != 0)
    return FailWith(error, "cannot flush", file.path());
  return true;
}

LockResult TryLock(const File& file, LockKind kind, ByteRange range,
                   FileError& error) {
  struct flock fl = Range(static_cast<short>(ModeFor(kind)), range);
  for (;;) {
    if (::fcntl(file.fd(), F_SETLK, &fl) == 0) return LockResult::kLocked;
    if (errno == EINTR) continue;
    if (errno == EACCES || errno == EAGAIN) {
      FailWith(error, "cannot lock", file.path(), EAGAIN);
      return LockResult::kBusy;
    }
    FailWith(error, "cannot lock", file.path());
    return LockResult::kFailed;
  }
}

LockResult LockWithin(const File& file, LockKind kind, ByteRange range,
                      std::chrono::milliseconds wait, FileError& error) {
  return LockWithin(file, kind, range, LockWait{wait, nullptr}, error);
}

LockResult LockWithin(const File& file, LockKind kind, ByteRange range,
                      const LockWait& wait, FileError& error) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait.limit;
  // Short sleeps at first (a writer usually holds a lock for milliseconds),
  // longer ones for a lock held long.
  std::chrono::milliseconds pause(1);
  constexpr std::chrono::milliseconds kLongestPause(50);
  for (;;) {
    const LockResult r = TryLock(file, kind, range, error);
    if (r != LockResult::kBusy) return r;
    if (wait.interrupted && wait.interrupted()) {
      Fail(error, EINTR,
           file.path() + ": the wait for its lock was called off");
      return LockResult::kInterrupted;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
  Fail(error, ETIMEDOUT,
       "cannot lock " + file.path() + ": another process held it for " +
           std::to_string(wait.limit.count()) + " ms");
  return LockResult::kBusy;
}

bool HeldByAnother(const File& file, LockKind kind, ByteRange range) {
  struct flock fl = Range(static_cast<short>(ModeFor(kind)), range);
  while (::fcntl(file.fd(), F_GETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return fl.l_type != F_UNLCK;
}

void Unlock(const File& file, ByteRange range) {
  struct flock fl = Range(F_UNLCK, range);
  while (::fcntl(file.fd(), F_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool ReplaceFile(const std::string& path, std::string_view contents,
                 FileError& error) {
  const std::string tmp = path + ".tmp";
  File out = OpenForWriting(tmp, O_CREAT | O_TRUNC, error);
  if (!out.is_open()) {
    if (error.code != EINVAL) FailWith(error, "cannot create", tmp, error.code);
    return false;
  }
  FileError failed;
  bool ok =
      WriteAll(out, contents, failed) && Sync(out, failed) && out.Close(failed);
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    FailWith(failed, "cannot write", path);
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return FailWith(error, "cannot write", path, failed.code);
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    // The rename is done; a folder that cannot be flushed still holds it.
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace nuvarion::platform
