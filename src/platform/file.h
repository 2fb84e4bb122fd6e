// The one way the board and the module reach files on disk: owned
// descriptors, opens that never wait, reads of regular files only, whole
// writes, fcntl locks with a deadline and atomic replacement.
//
// Every function that can fail returns false (or an empty File) and fills a
// FileError; errno is left set to its code as well. Texts are one line and
// name the file, in the board's usual form ("cannot open PATH: reason").
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace nuvarion::platform {

struct FileError {
  int code = 0;      // an errno value
  std::string text;  // one line, naming the file
};

// An open descriptor and the path it was opened by. Move-only; the
// descriptor is closed on destruction (which also drops every fcntl lock the
// process holds on that file, as POSIX has it).
class File {
 public:
  File() = default;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives up ownership: the caller closes the descriptor.
  int Release();
  // Closes now; false with `error` when close() reports a failure (a write
  // the kernel could not complete).
  bool Close(FileError& error);

 private:
  int fd_ = -1;
  std::string path_;
};

// --- Opening ---------------------------------------------------------------
// No open waits: the file is opened with O_NONBLOCK (so a FIFO never holds
// the open up), checked with fstat, and only then made blocking again.
// Descriptors are close-on-exec.

// For reading (O_RDONLY): regular files only. A folder, FIFO, socket or
// device is refused at once; its text is "PATH cannot be read: it is a
// FIFO" (a folder, a device, a socket), its code EISDIR for a folder and
// EINVAL otherwise.
File OpenForReading(const std::string& path, FileError& error);

// Opens that may write never follow a symbolic link as the last part of
// the name: "PATH cannot be written: it is a symbolic link" (code ELOOP).
// A file they make gets CurrentCreationAccess() (platform/file_access.h),
// whatever the umask; a file that was there keeps its own.

// For reading and writing (O_RDWR, plus `flags` from O_CREAT, O_TRUNC,
// O_EXCL): regular files only, refused as OpenForReading refuses.
File OpenForUpdate(const std::string& path, int flags, FileError& error);

// For writing only (O_WRONLY, plus `flags` from O_CREAT, O_TRUNC, O_EXCL,
// O_APPEND). A regular file or a character device (/dev/null, /dev/full);
// a FIFO or socket, which would wait for its reader, is refused as "PATH
// cannot be written: it is a FIFO" (code EINVAL).
File OpenForWriting(const std::string& path, int flags, FileError& error);

// --- Reading and writing ---------------------------------------------------
// Interrupted calls are repeated; short counts are continued.

// Writes all of `data` at the file's position (O_APPEND: at its end). A
// write that takes nothing counts as ENOSPC.
bool WriteAll(const File& file, std::string_view data, FileError& error);

// Writes all of `data` at `offset` (pwrite); the position is not moved.
bool WriteAt(const File& file, off_t offset, std::string_view data,
             FileError& error);

// Reads up to `size` bytes at the file's position, once (one read() call
// after any EINTR). The count; 0 at the end; -1 with `error`.
ssize_t ReadSome(const File& file, void* buffer, size_t size, FileError& error);

// Reads up to `size` bytes at `offset`, stopping early only at the end of
// the file. The count, or -1 with `error`.
ssize_t ReadUpTo(const File& file, off_t offset, void* buffer, size_t size,
                 FileError& error);

// Reads exactly `size` bytes at `offset` into `out`. The end of the file
// before that is an error ("PATH ends before byte N", code EIO).
bool ReadExactly(const File& file, off_t offset, size_t size, std::string& out,
                 FileError& error);

// The whole content of a regular file (see OpenForReading).
bool ReadWholeFile(const std::string& path, std::string& out, FileError& error);

// The file's size, or -1 with `error`.
off_t SizeOf(const File& file, FileError& error);

// fsync / fdatasync; "cannot flush PATH: reason".
bool Sync(const File& file, FileError& error);
bool DataSync(const File& file, FileError& error);

// --- Locks -----------------------------------------------------------------
// fcntl record locks: they belong to the process, so nodes (processes)
// exclude each other and a lock goes with a process however it ends.

enum class LockKind { kShared, kExclusive };

struct ByteRange {
  off_t start = 0;
  off_t length = 0;  // 0: to the end of the file, however long it grows
};
inline constexpr ByteRange kWholeFile{0, 0};
// What every JAM tool locks: the first byte of the .jhr.
inline constexpr ByteRange kJamLockRange{0, 1};

enum class LockResult {
  kLocked,
  kBusy,         // another process holds a conflicting lock (past the deadline)
  kFailed,       // the lock cannot be taken at all; see `error`
  kInterrupted,  // the wait was called off (LockWait::interrupted)
};

// How long a lock is waited for, and what may end the wait sooner: a
// session whose caller hangs up, or that gets SIGTERM, stops waiting at
// once. `interrupted` is called between tries (at least every 50 ms); when
// it returns true the wait ends.
// The board's one default for every lock wait and busy timeout.
inline constexpr std::chrono::milliseconds kDefaultLockWait{30000};

// The longest sleep between two tries of a lock wait: the most a wait runs
// past its limit, and the most time between two asks of `interrupted`.
inline constexpr std::chrono::milliseconds kLockRetryStep{50};

struct LockWait {
  std::chrono::milliseconds limit = kDefaultLockWait;
  std::function<bool()> interrupted;  // none: only the deadline ends it
};

// One attempt, no wait. kBusy and kFailed fill `error` ("cannot lock PATH:
// reason"; kBusy's code is EAGAIN).
LockResult TryLock(const File& file, LockKind kind, ByteRange range,
                   FileError& error);

// Waits at most `wait` for the lock, trying again after short sleeps (on
// CurrentEnv()'s clock). kBusy when the deadline passes ("cannot lock PATH:
// another process held it for N ms", code ETIMEDOUT; N is `wait` when the
// wait ended on time, the time really waited when it ran later). Never waits
// longer than `wait` and one kLockRetryStep.
LockResult LockWithin(const File& file, LockKind kind, ByteRange range,
                      std::chrono::milliseconds wait, FileError& error);
// The same, and kInterrupted as soon as `wait.interrupted` says so ("PATH:
// the wait for its lock was called off", code EINTR).
LockResult LockWithin(const File& file, LockKind kind, ByteRange range,
                      const LockWait& wait, FileError& error);

// True when another process holds a lock that keeps a `kind` lock on
// `range` out (F_GETLK: nothing is taken, so asking never gets in anyone's
// way). The process's own locks never count.
bool HeldByAnother(const File& file, LockKind kind, ByteRange range);

// Releases a range taken by TryLock or LockWithin (closing does as well).
void Unlock(const File& file, ByteRange range);

// --- Atomic replacement ------------------------------------------------------

// Replaces `path` with `contents`: writes a new temporary file in the same
// folder (PATH.<16 random hex digits>.tmp, made with O_EXCL, so no name can
// be planted for it), fsyncs it, renames it over `path` and fsyncs the
// folder, so `path` holds either the old or the new content whatever
// happens, and no temporary file is left behind on failure. A link at
// `path` is replaced, never followed. The caller keeps other writers of
// `path` out (a lock) while it replaces.
// Texts: "cannot create a temporary file beside PATH: reason", "cannot
// write PATH: reason".
bool ReplaceFile(const std::string& path, std::string_view contents,
                 FileError& error);

}  // namespace nuvarion::platform
