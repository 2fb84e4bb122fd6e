// An Env held wholly in memory, with a fake clock: the fake every platform
// and board test can put in place (ScopedEnv) to run without a disk, to make
// any call fail on purpose and to see a wait's length in fake milliseconds.
//
// Names are POSIX paths; a relative one is taken from the working folder
// ("/" unless set). The root always exists. Files keep their bytes while a
// handle is open on them, even after they are removed or renamed over, as on
// POSIX. Handles start far above any real descriptor, so one closed on the
// wrong Env by mistake cannot close a real file.
//
// Record locks follow POSIX inside the fake: they belong to the process
// (this one), a lock of the process never blocks the process, and closing
// any handle of a file drops every lock the process holds on it. Another
// process is played by HoldLockAsOther.
//
// The clock starts at kStart (UTC; LocalTime is UTC) and moves only by
// Advance, SleepFor and a Poll that finds nothing ready: nothing here waits
// for real, except a Poll with a negative timeout. What happens meanwhile
// (the caller types, another node lets go) is put on the clock with At, so
// that a wait sees it at its fake time.
//
// Not thread-safe beyond the FaultPlan: one test thread uses it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fault_plan.h"

namespace nuvarion::platform {

class MemoryEnv final : public Env {
 public:
  // 2024-03-01 12:00:00 UTC: a fixed instant, so dates in tests are fixed.
  static constexpr std::int64_t kStartSeconds = 1709294400;

  MemoryEnv();
  ~MemoryEnv() override;

  // --- For the test
  // -----------------------------------------------------------
  FaultPlan& faults() { return faults_; }
  void FailNth(EnvCall kind, int nth, int code) {
    faults_.FailNth(kind, nth, code);
  }
  std::int64_t Count(EnvCall kind) const { return faults_.Count(kind); }

  // Moves the clocks (wall and monotonic) on.
  void Advance(std::chrono::microseconds duration);
  // How far the clock has moved since the start.
  std::chrono::microseconds Elapsed() const { return elapsed_; }
  // Runs `event` when the clock reaches `when` (counted from the start, as
  // Elapsed): whatever would move the clock past it stops there first, runs
  // it and goes on, and a Poll looks at its descriptors again, so bytes the
  // event wrote end that wait at that instant. Events run in time order
  // (equal times: in the order given); one already due runs at the clock's
  // next move.
  void At(std::chrono::microseconds when, std::function<void()> event);

  // Where relative names are taken from; must be absolute.
  void SetWorkingDir(const std::string& dir);

  // Lays a file down with its folders (no call is counted).
  void PutFile(const std::string& path, std::string contents);
  // The bytes of a regular file; false when there is none.
  bool GetFile(const std::string& path, std::string& contents) const;
  // A FIFO, socket or device by that name (its folder must exist). Reading
  // one gives end of file, writing swallows the bytes; a FIFO opened for
  // writing without O_NONBLOCK's reader says ENXIO, as one with no reader.
  bool MakeNode(const std::string& path, FileKind kind);

  // Another process takes `lock` on `path` (a file that exists): false when
  // this process or another holds a conflicting lock. `for_how_long`: the
  // other process lets go by itself once the fake clock has moved that far
  // (zero: it holds it until ReleaseLocksOfOthers).
  bool HoldLockAsOther(const std::string& path, const EnvLock& lock,
                       std::chrono::microseconds for_how_long = {});
  void ReleaseLocksOfOthers(const std::string& path);
  // Handles open now (a test checks that nothing leaks).
  size_t OpenHandles() const { return handles_.size(); }

  // --- Env
  // ----------------------------------------------------------------------
  int Open(const std::string& path, int flags, mode_t mode) override;
  int Close(int handle) override;
  ssize_t Read(int handle, void* buffer, size_t size) override;
  ssize_t ReadAt(int handle, void* buffer, size_t size, off_t offset) override;
  ssize_t Write(int handle, const void* data, size_t size) override;
  ssize_t WriteAt(int handle, const void* data, size_t size,
                  off_t offset) override;
  int Sync(int handle) override;
  int DataSync(int handle) override;
  int Truncate(int handle, off_t size) override;
  int StatHandle(int handle, FileInfo& info) override;
  int MakeBlocking(int handle) override;
  int ChangeAccess(int handle, mode_t mode, gid_t group) override;
  int TryLock(int handle, const EnvLock& lock) override;
  int Unlock(int handle, off_t start, off_t length) override;
  int TestLock(int handle, const EnvLock& lock, bool& held) override;
  // The fake clock moves on to when the other process lets go, or to the
  // limit when that is later.
  int WaitLock(int handle, const EnvLock& lock,
               std::chrono::milliseconds limit) override;
  int Stat(const std::string& path, FileInfo& info) override;
  int LinkStat(const std::string& path, FileInfo& info) override;
  // The fake holds no links: a name is its own real name once it exists.
  int RealPath(const std::string& path, std::string& out) override;
  int ReadLink(const std::string& path, std::string& out) override;
  int ChangeMode(const std::string& path, mode_t mode) override;
  int CurrentDir(std::string& out) override;
  int ChangeDir(const std::string& path) override;
  int MakeDir(const std::string& path, mode_t mode) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int List(const std::string& dir, std::vector<std::string>& names) override;
  std::chrono::system_clock::time_point Now() override;
  std::chrono::steady_clock::time_point Monotonic() override;
  bool LocalTime(std::time_t when, std::tm& out) override;
  std::time_t FromLocalTime(std::tm& local) override {
    return ::timegm(&local);
  }
  void SleepFor(std::chrono::microseconds duration) override;
  // A zero-timeout real poll of `fds`; when nothing is ready the clock moves
  // on by the timeout and 0 is returned. A negative timeout waits for real.
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  bool Allow(EnvCall call) override;

 private:
  struct HeldLock {
    int owner;  // 0: this process
    bool exclusive;
    off_t start;
    off_t end;                             // past the last byte
    std::chrono::microseconds release_at;  // zero: never by itself
  };
  struct Node {
    FileKind kind = FileKind::kRegular;
    std::string data;
    std::int64_t modified = 0;
    std::uint64_t inode = 0;
    std::vector<HeldLock> locks;
  };
  struct Handle {
    std::shared_ptr<Node> node;
    int flags = 0;
    off_t offset = 0;
  };

  std::string Absolute(const std::string& path) const;
  std::shared_ptr<Node> Find(const std::string& abs) const;
  // 0, or an errno: the folder `abs` lives in is missing or no folder.
  int ParentError(const std::string& abs) const;
  Handle* HandleOf(int handle);
  std::shared_ptr<Node> NewNode(FileKind kind);
  ssize_t WriteBytes(Handle& h, const void* data, size_t size, off_t offset);
  void DropExpiredLocks(Node& node);
  // Runs the first event due by `until` (moving the clock to it): false
  // when there is none.
  bool RunEventDue(std::chrono::microseconds until);
  // Takes the process's own locks off [start, end), splitting any that reach
  // past it.
  void CutOwnLocks(Node& node, off_t start, off_t end);

  FaultPlan faults_;
  std::map<std::string, std::shared_ptr<Node>> nodes_;  // by absolute path
  std::map<int, Handle> handles_;
  int next_handle_;
  std::uint64_t next_inode_ = 2;
  int next_owner_ = 1;  // 0 is this process
  std::string working_dir_ = "/";
  std::chrono::microseconds elapsed_{0};
  struct Event {
    std::chrono::microseconds when;
    std::function<void()> run;
  };
  std::vector<Event> events_;  // by time
};

}  // namespace nuvarion::platform
