// The one environment the board and the module run in: files and folders,
// locks, the clock and waits. Everything in src/ outside this folder reaches
// the operating system through an Env, so that a test can put an in-memory
// one with a fake clock in its place (MemoryEnv, platform/memory_env.h) and
// make any call of a kind fail.
//
// The calls mirror the POSIX ones they stand for: a handle is a small
// integer (a descriptor in the POSIX Env), and every call that can fail
// returns -1 (or false) with errno set, exactly as the system call would, so
// the file layer above (platform/file.h) builds its error texts the same way
// on either Env.
//
// The SQLite user base keeps SQLite's own file code; it only asks the Env
// before each write, sync and truncate (Env::Allow), so that a fault
// injected here reaches it too.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace nuvarion::platform {

enum class FileKind {
  kNone,  // nothing by that name
  kRegular,
  kDirectory,
  kFifo,
  kSocket,
  kCharDevice,
  kBlockDevice,
  kOther,
};

struct FileInfo {
  FileKind kind = FileKind::kNone;
  off_t size = 0;
  std::int64_t modified = 0;     // seconds since the epoch
  std::int64_t modified_ns = 0;  // and nanoseconds within that second
  // Two names denote one file when both are equal.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The kinds of call an Env makes; the test Envs count them and fail the Nth
// call of a kind (platform/fault_plan.h).
enum class EnvCall {
  kOpen,
  kClose,
  kRead,
  kWrite,
  kSync,  // fsync and fdatasync, of files and folders
  kTruncate,
  kStat,
  kMakeDir,
  kRemove,
  kRename,
  kList,
  kLock,
  kSleep,
  kCount,  // not a call: the number of kinds
};

// One fcntl-style lock request on a byte range (length 0: to the end).
struct EnvLock {
  bool exclusive = true;
  off_t start = 0;
  off_t length = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // --- Files by handle ------------------------------------------------------
  // `flags` are open(2)'s (O_RDONLY, O_CREAT, O_NONBLOCK, ...); handles are
  // close-on-exec.
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual int Close(int handle) = 0;
  virtual ssize_t Read(int handle, void* buffer, size_t size) = 0;
  virtual ssize_t ReadAt(int handle, void* buffer, size_t size,
                         off_t offset) = 0;
  virtual ssize_t Write(int handle, const void* data, size_t size) = 0;
  virtual ssize_t WriteAt(int handle, const void* data, size_t size,
                          off_t offset) = 0;
  virtual int Sync(int handle) = 0;      // fsync
  virtual int DataSync(int handle) = 0;  // fdatasync
  virtual int Truncate(int handle, off_t size) = 0;
  virtual int StatHandle(int handle, FileInfo& info) = 0;
  // Clears O_NONBLOCK once an open that must not wait has succeeded.
  virtual int MakeBlocking(int handle) = 0;
  // fchown(handle, -1, group) unless `group` is (gid_t)-1, then
  // fchmod(handle, mode): a file or folder the board has just made gets its
  // access whatever the umask.
  virtual int ChangeAccess(int handle, mode_t mode, gid_t group) = 0;

  // Record locks (fcntl F_SETLK): 0, or -1 with errno EAGAIN (or EACCES)
  // when another process holds a conflicting lock.
  virtual int TryLock(int handle, const EnvLock& lock) = 0;
  virtual int Unlock(int handle, off_t start, off_t length) = 0;
  // F_GETLK: true in `held` when another process holds a lock that keeps
  // `lock` out.
  virtual int TestLock(int handle, const EnvLock& lock, bool& held) = 0;
  // A lock of the handle's open file (F_OFD_SETLKW: it belongs to the
  // handle, not the process, so two handles exclude each other even in one
  // process), waited for asleep in the kernel for at most `limit`, so that
  // waiters queue instead of polling. It conflicts with the locks above and
  // goes when the handle is closed. 0; -1 with errno ETIMEDOUT when `limit`
  // passed first, EINTR when a signal came (the caller decides whether to
  // wait on), or another error.
  virtual int WaitLock(int handle, const EnvLock& lock,
                       std::chrono::milliseconds limit) = 0;

  // --- Names ----------------------------------------------------------------
  // stat(2), following links; a missing name is -1 with ENOENT.
  virtual int Stat(const std::string& path, FileInfo& info) = 0;
  // lstat(2): a link is not followed, so a dangling one exists (kOther).
  virtual int LinkStat(const std::string& path, FileInfo& info) = 0;
  virtual int MakeDir(const std::string& path, mode_t mode) = 0;
  virtual int Remove(const std::string& path) = 0;  // unlink(2)
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // The names in a folder, "." and ".." left out, in no set order.
  virtual int List(const std::string& dir, std::vector<std::string>& names) = 0;
  // realpath(3): the absolute name with every link and "." or ".." gone.
  virtual int RealPath(const std::string& path, std::string& out) = 0;
  // readlink(2): what a symbolic link names.
  virtual int ReadLink(const std::string& path, std::string& out) = 0;
  virtual int ChangeMode(const std::string& path, mode_t mode) = 0;  // chmod
  // The working directory (the module's HostWorkDir while it runs).
  virtual int CurrentDir(std::string& out) = 0;
  virtual int ChangeDir(const std::string& path) = 0;

  // --- Clock and waits ------------------------------------------------------
  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual std::chrono::steady_clock::time_point Monotonic() = 0;
  // The local time of the board's time zone (the fake: UTC).
  virtual bool LocalTime(std::time_t when, std::tm& out) = 0;
  // The other way (mktime): the seconds of a local time; -1 when none.
  virtual std::time_t FromLocalTime(std::tm& local) = 0;
  // Sleeps the whole duration, signals or not.
  virtual void SleepFor(std::chrono::microseconds duration) = 0;
  // poll(2) on descriptors of the caller's line (sockets, terminals, pipes):
  // the fake's clock moves on by the timeout when nothing is ready.
  virtual int Poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;

  // --- Code outside the Env
  // --------------------------------------------------- Asked before a write,
  // sync or truncate made by code with its own file calls (SQLite): false with
  // errno set when that call is to fail.
  virtual bool Allow(EnvCall call) = 0;

  // Convenience: the seconds of Now().
  std::time_t NowSeconds();
};

// The POSIX environment, one per process.
Env& PosixEnv();

// The Env everything uses: PosixEnv() unless a ScopedEnv put another in place.
Env& CurrentEnv();

// Puts `env` in place of the current Env for its lifetime (tests).
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace nuvarion::platform
