#include "platform/fault_injecting_env.h"

#include <cerrno>

namespace nuvarion::platform {

int FaultInjectingEnv::Open(const std::string& path, int flags, mode_t mode) {
  if (!faults_.Admit(EnvCall::kOpen)) return -1;
  return base_.Open(path, flags, mode);
}

int FaultInjectingEnv::Close(int handle) {
  if (faults_.Admit(EnvCall::kClose)) return base_.Close(handle);
  const int code = errno;
  base_.Close(handle);
  errno = code;
  return -1;
}

ssize_t FaultInjectingEnv::Read(int handle, void* buffer, size_t size) {
  if (!faults_.Admit(EnvCall::kRead)) return -1;
  return base_.Read(handle, buffer, size);
}

ssize_t FaultInjectingEnv::ReadAt(int handle, void* buffer, size_t size,
                                  off_t offset) {
  if (!faults_.Admit(EnvCall::kRead)) return -1;
  return base_.ReadAt(handle, buffer, size, offset);
}

ssize_t FaultInjectingEnv::Write(int handle, const void* data, size_t size) {
  if (!faults_.Admit(EnvCall::kWrite)) return -1;
  return base_.Write(handle, data, size);
}

ssize_t FaultInjectingEnv::WriteAt(int handle, const void* data, size_t size,
                                   off_t offset) {
  if (!faults_.Admit(EnvCall::kWrite)) return -1;
  return base_.WriteAt(handle, data, size, offset);
}

int FaultInjectingEnv::Sync(int handle) {
  if (!faults_.Admit(EnvCall::kSync)) return -1;
  return base_.Sync(handle);
}

int FaultInjectingEnv::DataSync(int handle) {
  if (!faults_.Admit(EnvCall::kSync)) return -1;
  return base_.DataSync(handle);
}

int FaultInjectingEnv::Truncate(int handle, off_t size) {
  if (!faults_.Admit(EnvCall::kTruncate)) return -1;
  return base_.Truncate(handle, size);
}

int FaultInjectingEnv::StatHandle(int handle, FileInfo& info) {
  if (!faults_.Admit(EnvCall::kStat)) return -1;
  return base_.StatHandle(handle, info);
}

int FaultInjectingEnv::MakeBlocking(int handle) {
  return base_.MakeBlocking(handle);
}

int FaultInjectingEnv::ChangeAccess(int handle, mode_t mode, gid_t group) {
  return base_.ChangeAccess(handle, mode, group);
}

int FaultInjectingEnv::TryLock(int handle, const EnvLock& lock) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  return base_.TryLock(handle, lock);
}

int FaultInjectingEnv::Unlock(int handle, off_t start, off_t length) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  return base_.Unlock(handle, start, length);
}

int FaultInjectingEnv::TestLock(int handle, const EnvLock& lock, bool& held) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  return base_.TestLock(handle, lock, held);
}

int FaultInjectingEnv::WaitLock(int handle, const EnvLock& lock,
                                std::chrono::milliseconds limit) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  return base_.WaitLock(handle, lock, limit);
}

int FaultInjectingEnv::Stat(const std::string& path, FileInfo& info) {
  if (!faults_.Admit(EnvCall::kStat)) {
    info = FileInfo{};
    return -1;
  }
  return base_.Stat(path, info);
}

int FaultInjectingEnv::LinkStat(const std::string& path, FileInfo& info) {
  if (!faults_.Admit(EnvCall::kStat)) {
    info = FileInfo{};
    return -1;
  }
  return base_.LinkStat(path, info);
}

int FaultInjectingEnv::MakeDir(const std::string& path, mode_t mode) {
  if (!faults_.Admit(EnvCall::kMakeDir)) return -1;
  return base_.MakeDir(path, mode);
}

int FaultInjectingEnv::Remove(const std::string& path) {
  if (!faults_.Admit(EnvCall::kRemove)) return -1;
  return base_.Remove(path);
}

int FaultInjectingEnv::Rename(const std::string& from, const std::string& to) {
  if (!faults_.Admit(EnvCall::kRename)) return -1;
  return base_.Rename(from, to);
}

int FaultInjectingEnv::List(const std::string& dir,
                            std::vector<std::string>& names) {
  if (!faults_.Admit(EnvCall::kList)) {
    names.clear();
    return -1;
  }
  return base_.List(dir, names);
}

std::chrono::system_clock::time_point FaultInjectingEnv::Now() {
  return base_.Now();
}

std::chrono::steady_clock::time_point FaultInjectingEnv::Monotonic() {
  return base_.Monotonic();
}

bool FaultInjectingEnv::LocalTime(std::time_t when, std::tm& out) {
  return base_.LocalTime(when, out);
}

void FaultInjectingEnv::SleepFor(std::chrono::microseconds duration) {
  // A sleep cannot fail; it is only counted.
  faults_.Admit(EnvCall::kSleep);
  base_.SleepFor(duration);
}

int FaultInjectingEnv::Poll(pollfd* fds, nfds_t count, int timeout_ms) {
  return base_.Poll(fds, count, timeout_ms);
}

bool FaultInjectingEnv::Allow(EnvCall call) {
  return faults_.Admit(call) && base_.Allow(call);
}

}  // namespace nuvarion::platform
