// An Env that forwards every call to another (PosixEnv(), usually) and fails
// the calls a FaultPlan says, before they reach it: faults over real files,
// for code whose files must be real (SQLite's, through Env::Allow).
#pragma once

#include "platform/env.h"
#include "platform/fault_plan.h"

namespace nuvarion::platform {

class FaultInjectingEnv final : public Env {
 public:
  explicit FaultInjectingEnv(Env& base) : base_(base) {}

  FaultPlan& faults() { return faults_; }
  // Shorthands for faults().
  void FailNth(EnvCall kind, int nth, int code) {
    faults_.FailNth(kind, nth, code);
  }
  std::int64_t Count(EnvCall kind) const { return faults_.Count(kind); }

  int Open(const std::string& path, int flags, mode_t mode) override;
  // A close refused still closes the base's handle, as close(2) does.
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
  int WaitLock(int handle, const EnvLock& lock,
               std::chrono::milliseconds limit) override;
  int Stat(const std::string& path, FileInfo& info) override;
  int LinkStat(const std::string& path, FileInfo& info) override;
  int RealPath(const std::string& path, std::string& out) override {
    return base_.RealPath(path, out);
  }
  int ReadLink(const std::string& path, std::string& out) override {
    return base_.ReadLink(path, out);
  }
  int ChangeMode(const std::string& path, mode_t mode) override {
    return base_.ChangeMode(path, mode);
  }
  int CurrentDir(std::string& out) override { return base_.CurrentDir(out); }
  int ChangeDir(const std::string& path) override {
    return base_.ChangeDir(path);
  }
  int MakeDir(const std::string& path, mode_t mode) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int List(const std::string& dir, std::vector<std::string>& names) override;
  std::chrono::system_clock::time_point Now() override;
  std::chrono::steady_clock::time_point Monotonic() override;
  bool LocalTime(std::time_t when, std::tm& out) override;
  std::time_t FromLocalTime(std::tm& local) override {
    return base_.FromLocalTime(local);
  }
  void SleepFor(std::chrono::microseconds duration) override;
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  bool Allow(EnvCall call) override;

 private:
  Env& base_;
  FaultPlan faults_;
};

}  // namespace nuvarion::platform
