// Real files and descriptors on a fake clock: every file, name and lock call
// goes to a base Env (PosixEnv(), usually), every clock read, sleep and poll
// to a MemoryEnv's clock. For code whose files must be real (SQLite's user
// base, a base another process locks) or whose line is a real pipe, socket
// or terminal, and whose waits a test times in fake milliseconds.
#pragma once

#include "platform/env.h"
#include "platform/memory_env.h"

namespace nuvarion::platform {

class FakeClockEnv final : public Env {
 public:
  explicit FakeClockEnv(Env& files) : files_(files) {}
  FakeClockEnv() : FakeClockEnv(PosixEnv()) {}

  // The clock: Advance, Elapsed, At (memory_env.h); its files are unused.
  MemoryEnv& clock() { return clock_; }

  int Open(const std::string& path, int flags, mode_t mode) override {
    return files_.Open(path, flags, mode);
  }
  int Close(int handle) override { return files_.Close(handle); }
  ssize_t Read(int handle, void* buffer, size_t size) override {
    return files_.Read(handle, buffer, size);
  }
  ssize_t ReadAt(int handle, void* buffer, size_t size, off_t offset) override {
    return files_.ReadAt(handle, buffer, size, offset);
  }
  ssize_t Write(int handle, const void* data, size_t size) override {
    return files_.Write(handle, data, size);
  }
  ssize_t WriteAt(int handle, const void* data, size_t size,
                  off_t offset) override {
    return files_.WriteAt(handle, data, size, offset);
  }
  int Sync(int handle) override { return files_.Sync(handle); }
  int DataSync(int handle) override { return files_.DataSync(handle); }
  int Truncate(int handle, off_t size) override {
    return files_.Truncate(handle, size);
  }
  int StatHandle(int handle, FileInfo& info) override {
    return files_.StatHandle(handle, info);
  }
  int MakeBlocking(int handle) override { return files_.MakeBlocking(handle); }
  // A real wait on a real file: the kernel keeps its own time.
  int WaitLock(int handle, const EnvLock& lock,
               std::chrono::milliseconds limit) override {
    return files_.WaitLock(handle, lock, limit);
  }
  int ChangeAccess(int handle, mode_t mode, gid_t group) override {
    return files_.ChangeAccess(handle, mode, group);
  }
  int TryLock(int handle, const EnvLock& lock) override {
    return files_.TryLock(handle, lock);
  }
  int Unlock(int handle, off_t start, off_t length) override {
    return files_.Unlock(handle, start, length);
  }
  int TestLock(int handle, const EnvLock& lock, bool& held) override {
    return files_.TestLock(handle, lock, held);
  }
  int Stat(const std::string& path, FileInfo& info) override {
    return files_.Stat(path, info);
  }
  int LinkStat(const std::string& path, FileInfo& info) override {
    return files_.LinkStat(path, info);
  }
  int MakeDir(const std::string& path, mode_t mode) override {
    return files_.MakeDir(path, mode);
  }
  int Remove(const std::string& path) override { return files_.Remove(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return files_.Rename(from, to);
  }
  int List(const std::string& dir, std::vector<std::string>& names) override {
    return files_.List(dir, names);
  }
  int RealPath(const std::string& path, std::string& out) override {
    return files_.RealPath(path, out);
  }
  int ReadLink(const std::string& path, std::string& out) override {
    return files_.ReadLink(path, out);
  }
  int ChangeMode(const std::string& path, mode_t mode) override {
    return files_.ChangeMode(path, mode);
  }
  int CurrentDir(std::string& out) override { return files_.CurrentDir(out); }
  int ChangeDir(const std::string& path) override {
    return files_.ChangeDir(path);
  }
  std::time_t FromLocalTime(std::tm& local) override {
    return clock_.FromLocalTime(local);
  }
  std::chrono::system_clock::time_point Now() override { return clock_.Now(); }
  std::chrono::steady_clock::time_point Monotonic() override {
    return clock_.Monotonic();
  }
  bool LocalTime(std::time_t when, std::tm& out) override {
    return clock_.LocalTime(when, out);
  }
  void SleepFor(std::chrono::microseconds duration) override {
    clock_.SleepFor(duration);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return clock_.Poll(fds, count, timeout_ms);
  }
  bool Allow(EnvCall call) override { return files_.Allow(call); }

 private:
  Env& files_;
  MemoryEnv clock_;
};

}  // namespace nuvarion::platform
