#include "platform/file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/env.h"
#include "platform/file_access.h"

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

const char* KindOf(FileKind kind) {
  switch (kind) {
    case FileKind::kDirectory:
      return "a folder";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kSocket:
      return "a socket";
    case FileKind::kCharDevice:
    case FileKind::kBlockDevice:
      return "a device";
    default:
      return "not an ordinary file";
  }
}

enum class Accept { kRegular, kRegularOrCharDevice };

int OpenOnce(Env& env, const std::string& path, int flags) {
  int fd;
  do {
    fd = env.Open(path, flags | O_NONBLOCK | O_NOCTTY,
                  CurrentCreationAccess().file_mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens, telling whether this open made the file: only a file the board
// makes gets the board's access, so a sysop's own chmod of a file is kept.
// O_CREAT alone is tried as O_CREAT | O_EXCL and then as a plain open,
// again while another process removes and makes the file in between.
int OpenNoting(Env& env, const std::string& path, int flags, bool& created) {
  created = false;
  if ((flags & O_CREAT) == 0 || (flags & O_EXCL) != 0) {
    const int fd = OpenOnce(env, path, flags);
    created = fd >= 0 && (flags & O_CREAT) != 0;
    return fd;
  }
  for (int tries = 0;; ++tries) {
    int fd = OpenOnce(env, path, flags | O_EXCL);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST || tries == 8) return fd;
    fd = OpenOnce(env, path, flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
}

File Open(const std::string& path, int flags, Accept accept,
          const char* refused, FileError& error) {
  Env& env = CurrentEnv();
  // A write never follows a link: one planted in a board folder would
  // otherwise make the board write wherever it points.
  if ((flags & O_ACCMODE) != O_RDONLY) flags |= O_NOFOLLOW;
  bool created = false;
  const int fd = OpenNoting(env, path, flags, created);
  if (fd < 0) {
    const int code = errno;
    FileInfo info;
    // A FIFO opened for writing without a reader, and a socket, say ENXIO;
    // they are refused like any file that is not a regular one.
    if (code == ENXIO && env.Stat(path, info) == 0 &&
        info.kind != FileKind::kRegular) {
      Fail(error, EINVAL,
           path + " " + refused + ": it is " + KindOf(info.kind));
    } else if (code == ELOOP) {
      Fail(error, ELOOP, path + " cannot be written: it is a symbolic link");
    } else {
      FailWith(error, "cannot open", path, code);
    }
    return File();
  }
  File file(fd, path);
  FileInfo info;
  if (env.StatHandle(fd, info) != 0) {
    FailWith(error, "cannot open", path);
    return File();
  }
  const bool ok = info.kind == FileKind::kRegular ||
                  (accept == Accept::kRegularOrCharDevice &&
                   info.kind == FileKind::kCharDevice);
  if (!ok) {
    Fail(error, info.kind == FileKind::kDirectory ? EISDIR : EINVAL,
         path + " " + refused + ": it is " + KindOf(info.kind));
    return File();
  }
  if (created) {
    const CreationAccess& access = CurrentCreationAccess();
    if (env.ChangeAccess(fd, access.file_mode, access.group) != 0) {
      FailWith(error, "cannot open", path);
      file = File();
      env.Remove(path);
      return File();
    }
  }
  // Opened without blocking so that a FIFO cannot hold the open; for a
  // regular file the flag means nothing to reads and writes (they never
  // wait for a peer), so only a device is put back to blocking, and the
  // board's many small opens (LIMITS.PRO for each ~T) save two calls.
  if (info.kind != FileKind::kRegular && env.MakeBlocking(fd) != 0) {
    FailWith(error, "cannot open", path);
    return File();
  }
  return file;
}

EnvLock LockOf(LockKind kind, ByteRange range) {
  return EnvLock{kind == LockKind::kExclusive, range.start, range.length};
}

}  // namespace

File::~File() {
  if (fd_ >= 0) CurrentEnv().Close(fd_);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) CurrentEnv().Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

int File::Release() { return std::exchange(fd_, -1); }

bool File::Close(FileError& error) {
  if (fd_ < 0) return true;
  // close() is not repeated after EINTR on Linux: the descriptor is gone.
  if (CurrentEnv().Close(std::exchange(fd_, -1)) != 0)
    return FailWith(error, "cannot write", path_);
  return true;
}

File OpenForReading(const std::string& path, FileError& error) {
  return Open(path, O_RDONLY, Accept::kRegular, "cannot be read", error);
}

File OpenForUpdate(const std::string& path, int flags, FileError& error) {
  return Open(path, O_RDWR | (flags & (O_CREAT | O_TRUNC | O_EXCL)),
              Accept::kRegular, "cannot be read", error);
}

File OpenForWriting(const std::string& path, int flags, FileError& error) {
  return Open(path,
              O_WRONLY | (flags & (O_CREAT | O_TRUNC | O_EXCL | O_APPEND)),
              Accept::kRegularOrCharDevice, "cannot be written", error);
}

bool WriteAll(const File& file, std::string_view data, FileError& error) {
  while (!data.empty()) {
    const ssize_t n = CurrentEnv().Write(file.fd(), data.data(), data.size());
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
    const ssize_t n =
        CurrentEnv().WriteAt(file.fd(), data.data(), data.size(), offset);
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
    const ssize_t n = CurrentEnv().Read(file.fd(), buffer, size);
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
    const ssize_t n = CurrentEnv().ReadAt(file.fd(), out + done, size - done,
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
  FileInfo info;
  if (CurrentEnv().StatHandle(file.fd(), info) != 0) {
    FailWith(error, "cannot read the size of", file.path());
    return -1;
  }
  return info.size;
}

bool Sync(const File& file, FileError& error) {
  if (CurrentEnv().Sync(file.fd()) != 0)
    return FailWith(error, "cannot flush", file.path());
  return true;
}

bool DataSync(const File& file, FileError& error) {
  if (CurrentEnv().DataSync(file.fd()) != 0)
    return FailWith(error, "cannot flush", file.path());
  return true;
}

LockResult TryLock(const File& file, LockKind kind, ByteRange range,
                   FileError& error) {
  const EnvLock lock = LockOf(kind, range);
  for (;;) {
    if (CurrentEnv().TryLock(file.fd(), lock) == 0) return LockResult::kLocked;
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
  using std::chrono::milliseconds;
  Env& env = CurrentEnv();
  const auto start = env.Monotonic();
  const auto deadline = start + wait.limit;
  // Short sleeps at first (a writer usually holds a lock for milliseconds),
  // longer ones for a lock held long; never longer than the interval at
  // which `interrupted` is promised to be asked.
  milliseconds pause(1);
  for (;;) {
    const LockResult r = TryLock(file, kind, range, error);
    if (r != LockResult::kBusy) return r;
    if (wait.interrupted && wait.interrupted()) {
      Fail(error, EINTR,
           file.path() + ": the wait for its lock was called off");
      return LockResult::kInterrupted;
    }
    const auto now = env.Monotonic();
    if (now >= deadline) break;
    env.SleepFor(std::chrono::duration_cast<std::chrono::microseconds>(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now)));
    pause = std::min(pause * 2, kLockRetryStep);
  }
  // The wait as it was: the limit when it ended on time (within the one
  // retry step past it that its contract allows), else the time it took.
  const auto waited =
      std::chrono::duration_cast<milliseconds>(env.Monotonic() - start);
  const milliseconds told =
      waited < wait.limit + kLockRetryStep ? wait.limit : waited;
  Fail(error, ETIMEDOUT,
       "cannot lock " + file.path() + ": another process held it for " +
           std::to_string(told.count()) + " ms");
  return LockResult::kBusy;
}

bool HeldByAnother(const File& file, LockKind kind, ByteRange range) {
  bool held = false;
  while (CurrentEnv().TestLock(file.fd(), LockOf(kind, range), held) != 0) {
    if (errno != EINTR) return false;
  }
  return held;
}

void Unlock(const File& file, ByteRange range) {
  while (CurrentEnv().Unlock(file.fd(), range.start, range.length) != 0 &&
         errno == EINTR) {
  }
}

namespace {

// A temporary name beside `path` that nobody can plant ahead of the board:
// it holds 64 random bits, and it is made with O_EXCL.
std::string TemporaryNameFor(const std::string& path) {
  static std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = path + ".";
  for (int i = 0; i < 4; ++i) {
    const unsigned bits = random();
    for (int k = 0; k < 4; ++k) name += kHex[(bits >> (4 * k)) & 0xF];
  }
  return name + ".tmp";
}

bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
  constexpr size_t kDigits = 16;
  if (name.size() != base.size() + 1 + kDigits + 4 ||
      name.compare(0, base.size(), base) != 0 || name[base.size()] != '.' ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1,
      name.end() - 4, [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
      });
}

// A replace killed midway leaves its temporary file; the next replace of
// the same file (which holds the writers of `path` out) takes it away.
void RemoveLeftovers(Env& env, const std::string& dir,
                     const std::string& base) {
  std::vector<std::string> names;
  if (env.List(dir, names) != 0) return;
  for (const std::string& name : names) {
    if (IsTemporaryNameOf(name, base)) env.Remove(dir + "/" + name);
  }
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view contents,
                 FileError& error) {
  Env& env = CurrentEnv();
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  RemoveLeftovers(env, dir,
                  slash == std::string::npos ? path : path.substr(slash + 1));
  std::string tmp;
  File out;
  for (int tries = 0; tries < 8; ++tries) {
    tmp = TemporaryNameFor(path);
    out = OpenForWriting(tmp, O_CREAT | O_EXCL, error);
    if (out.is_open() || error.code != EEXIST) break;
  }
  if (!out.is_open()) {
    return FailWith(error, "cannot create a temporary file beside", path,
                    error.code);
  }
  FileError failed;
  bool ok =
      WriteAll(out, contents, failed) && Sync(out, failed) && out.Close(failed);
  if (ok && env.Rename(tmp, path) != 0) {
    FailWith(failed, "cannot write", path);
    ok = false;
  }
  if (!ok) {
    env.Remove(tmp);
    return FailWith(error, "cannot write", path, failed.code);
  }
  const int dfd = env.Open(dir, O_RDONLY | O_DIRECTORY, 0);
  if (dfd >= 0) {
    // The rename is done; a folder that cannot be flushed still holds it.
    env.Sync(dfd);
    env.Close(dfd);
  }
  return true;
}

}  // namespace nuvarion::platform
