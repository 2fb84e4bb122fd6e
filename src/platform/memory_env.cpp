#include "platform/memory_env.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace nuvarion::platform {
namespace {

constexpr int kFirstHandle = 1 << 28;
constexpr off_t kEndOfAll = std::numeric_limits<off_t>::max();

int Fail(int code) {
  errno = code;
  return -1;
}

std::string ChildPrefix(const std::string& dir) {
  return dir == "/" ? "/" : dir + "/";
}

bool Readable(int flags) { return (flags & O_ACCMODE) != O_WRONLY; }
bool Writable(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

bool Overlap(off_t a_start, off_t a_end, off_t b_start, off_t b_end) {
  return a_start < b_end && b_start < a_end;
}

}  // namespace

MemoryEnv::MemoryEnv() : next_handle_(kFirstHandle) {
  nodes_["/"] = NewNode(FileKind::kDirectory);
}

MemoryEnv::~MemoryEnv() = default;

// --- For the test
// ---------------------------------------------------------------

void MemoryEnv::Advance(std::chrono::microseconds duration) {
  const auto until = elapsed_ + std::max(duration, {});
  while (RunEventDue(until)) {
  }
  elapsed_ = until;
}

void MemoryEnv::At(std::chrono::microseconds when,
                   std::function<void()> event) {
  // After every event of the same instant: they run in the order given.
  const auto at = std::upper_bound(
      events_.begin(), events_.end(), when,
      [](std::chrono::microseconds t, const Event& e) { return t < e.when; });
  events_.insert(at, Event{when, std::move(event)});
}

bool MemoryEnv::RunEventDue(std::chrono::microseconds until) {
  if (events_.empty() || events_.front().when > until) return false;
  Event due = std::move(events_.front());
  events_.erase(events_.begin());
  elapsed_ = std::max(elapsed_, due.when);
  due.run();  // may put further events on the clock
  return true;
}

void MemoryEnv::SetWorkingDir(const std::string& dir) {
  working_dir_ = Absolute(dir.empty() || dir[0] != '/' ? "/" + dir : dir);
}

void MemoryEnv::PutFile(const std::string& path, std::string contents) {
  const std::string abs = Absolute(path);
  // Folders on the way, from the top.
  for (size_t slash = abs.find('/', 1); slash != std::string::npos;
       slash = abs.find('/', slash + 1)) {
    auto& dir = nodes_[abs.substr(0, slash)];
    if (!dir) dir = NewNode(FileKind::kDirectory);
  }
  auto& node = nodes_[abs];
  if (!node || node->kind != FileKind::kRegular)
    node = NewNode(FileKind::kRegular);
  node->data = std::move(contents);
  node->modified = NowSeconds();
}

bool MemoryEnv::GetFile(const std::string& path, std::string& contents) const {
  const auto node = Find(Absolute(path));
  if (!node || node->kind != FileKind::kRegular) return false;
  contents = node->data;
  return true;
}

bool MemoryEnv::MakeNode(const std::string& path, FileKind kind) {
  const std::string abs = Absolute(path);
  if (Find(abs) || ParentError(abs) != 0) return false;
  nodes_[abs] = NewNode(kind);
  return true;
}

bool MemoryEnv::HoldLockAsOther(const std::string& path, const EnvLock& lock,
                                std::chrono::microseconds for_how_long) {
  const auto node = Find(Absolute(path));
  if (!node) return false;
  DropExpiredLocks(*node);
  const off_t end = lock.length == 0 ? kEndOfAll : lock.start + lock.length;
  for (const HeldLock& held : node->locks) {
    if (Overlap(held.start, held.end, lock.start, end) &&
        (held.exclusive || lock.exclusive))
      return false;
  }
  node->locks.push_back({next_owner_++, lock.exclusive, lock.start, end,
                         for_how_long.count() > 0
                             ? elapsed_ + for_how_long
                             : std::chrono::microseconds{0}});
  return true;
}

void MemoryEnv::ReleaseLocksOfOthers(const std::string& path) {
  const auto node = Find(Absolute(path));
  if (!node) return;
  std::erase_if(node->locks, [](const HeldLock& l) { return l.owner != 0; });
}

int MemoryEnv::WaitLock(int handle, const EnvLock& lock,
                        std::chrono::milliseconds limit) {
  const std::chrono::microseconds deadline = elapsed_ + limit;
  for (;;) {
    if (TryLock(handle, lock) == 0) return 0;
    if (errno != EAGAIN) return -1;
    // The first moment a holder in the way lets go by itself.
    Handle* h = HandleOf(handle);
    if (h == nullptr || !h->node) return Fail(EBADF);
    Node& node = *h->node;
    const off_t end = lock.length == 0 ? kEndOfAll : lock.start + lock.length;
    std::chrono::microseconds next = deadline;
    for (const HeldLock& held : node.locks) {
      if (held.owner != 0 && Overlap(held.start, held.end, lock.start, end) &&
          (held.exclusive || lock.exclusive)) {
        next = held.release_at.count() > 0 ? std::min(next, held.release_at)
                                           : deadline;
        if (held.release_at.count() == 0) break;
      }
    }
    if (next >= deadline) {
      if (deadline > elapsed_) Advance(deadline - elapsed_);
      return Fail(ETIMEDOUT);
    }
    Advance(next - elapsed_);
  }
}

// --- Names
// ------------------------------------------------------------------------

std::string MemoryEnv::Absolute(const std::string& path) const {
  if (path.empty()) return "";
  const std::string joined =
      path[0] == '/' ? path : ChildPrefix(working_dir_) + path;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= joined.size()) {
    size_t slash = joined.find('/', at);
    if (slash == std::string::npos) slash = joined.size();
    const std::string part = joined.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string abs;
  for (const std::string& part : parts) abs += "/" + part;
  return abs.empty() ? "/" : abs;
}

std::shared_ptr<MemoryEnv::Node> MemoryEnv::Find(const std::string& abs) const {
  const auto it = nodes_.find(abs);
  return it == nodes_.end() ? nullptr : it->second;
}

int MemoryEnv::ParentError(const std::string& abs) const {
  if (abs.empty()) return ENOENT;
  // From the top, as the kernel walks a path.
  for (size_t slash = abs.find('/', 1); slash != std::string::npos;
       slash = abs.find('/', slash + 1)) {
    const auto dir = Find(abs.substr(0, slash));
    if (!dir) return ENOENT;
    if (dir->kind != FileKind::kDirectory) return ENOTDIR;
  }
  return 0;
}

MemoryEnv::Handle* MemoryEnv::HandleOf(int handle) {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

std::shared_ptr<MemoryEnv::Node> MemoryEnv::NewNode(FileKind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = next_inode_++;
  node->modified = kStartSeconds + elapsed_.count() / 1000000;
  return node;
}

// --- Files by handle
// ----------------------------------------------------------------

int MemoryEnv::Open(const std::string& path, int flags, mode_t) {
  if (!faults_.Admit(EnvCall::kOpen)) return -1;
  const std::string abs = Absolute(path);
  if (const int error = ParentError(abs); error != 0) return Fail(error);
  std::shared_ptr<Node> node = Find(abs);
  if (!node) {
    if ((flags & O_CREAT) == 0) return Fail(ENOENT);
    if ((flags & O_DIRECTORY) != 0) return Fail(EINVAL);
    node = NewNode(FileKind::kRegular);
    nodes_[abs] = node;
  } else {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return Fail(EEXIST);
    if ((flags & O_DIRECTORY) != 0 && node->kind != FileKind::kDirectory)
      return Fail(ENOTDIR);
    switch (node->kind) {
      case FileKind::kDirectory:
        if (Writable(flags)) return Fail(EISDIR);
        break;
      case FileKind::kFifo:
        if ((flags & O_ACCMODE) == O_WRONLY && (flags & O_NONBLOCK) != 0)
          return Fail(ENXIO);
        break;
      case FileKind::kSocket:
        return Fail(ENXIO);
      case FileKind::kRegular:
        if ((flags & O_TRUNC) != 0 && Writable(flags)) {
          node->data.clear();
          node->modified = NowSeconds();
        }
        break;
      default:
        break;
    }
  }
  const int handle = next_handle_++;
  handles_[handle] = Handle{node, flags, 0};
  return handle;
}

int MemoryEnv::Close(int handle) {
  const bool allowed = faults_.Admit(EnvCall::kClose);
  const int code = errno;
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return Fail(EBADF);
  // POSIX: any close of a file drops every lock the process holds on it.
  std::erase_if(it->second.node->locks,
                [](const HeldLock& l) { return l.owner == 0; });
  handles_.erase(it);
  return allowed ? 0 : Fail(code);
}

ssize_t MemoryEnv::Read(int handle, void* buffer, size_t size) {
  if (!faults_.Admit(EnvCall::kRead)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr || !Readable(h->flags)) return Fail(EBADF);
  if (h->node->kind == FileKind::kDirectory) return Fail(EISDIR);
  if (h->node->kind != FileKind::kRegular) return 0;
  const std::string& data = h->node->data;
  const size_t at = static_cast<size_t>(h->offset);
  if (at >= data.size()) return 0;
  const size_t n = std::min(size, data.size() - at);
  std::memcpy(buffer, data.data() + at, n);
  h->offset += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryEnv::ReadAt(int handle, void* buffer, size_t size, off_t offset) {
  if (!faults_.Admit(EnvCall::kRead)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr || !Readable(h->flags)) return Fail(EBADF);
  if (h->node->kind == FileKind::kDirectory) return Fail(EISDIR);
  if (h->node->kind != FileKind::kRegular) return Fail(ESPIPE);
  if (offset < 0) return Fail(EINVAL);
  const std::string& data = h->node->data;
  const size_t at = static_cast<size_t>(offset);
  if (at >= data.size()) return 0;
  const size_t n = std::min(size, data.size() - at);
  std::memcpy(buffer, data.data() + at, n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryEnv::WriteBytes(Handle& h, const void* data, size_t size,
                              off_t offset) {
  std::string& bytes = h.node->data;
  const size_t at = static_cast<size_t>(offset);
  if (bytes.size() < at + size) bytes.resize(at + size, '\0');
  std::memcpy(bytes.data() + at, data, size);
  h.node->modified = NowSeconds();
  return static_cast<ssize_t>(size);
}

ssize_t MemoryEnv::Write(int handle, const void* data, size_t size) {
  if (!faults_.Admit(EnvCall::kWrite)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr || !Writable(h->flags)) return Fail(EBADF);
  if (h->node->kind != FileKind::kRegular) return static_cast<ssize_t>(size);
  if ((h->flags & O_APPEND) != 0)
    h->offset = static_cast<off_t>(h->node->data.size());
  const ssize_t n = WriteBytes(*h, data, size, h->offset);
  h->offset += n;
  return n;
}

ssize_t MemoryEnv::WriteAt(int handle, const void* data, size_t size,
                           off_t offset) {
  if (!faults_.Admit(EnvCall::kWrite)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr || !Writable(h->flags)) return Fail(EBADF);
  if (h->node->kind == FileKind::kFifo || h->node->kind == FileKind::kSocket)
    return Fail(ESPIPE);
  if (h->node->kind != FileKind::kRegular) return static_cast<ssize_t>(size);
  if (offset < 0) return Fail(EINVAL);
  return WriteBytes(*h, data, size, offset);
}

int MemoryEnv::Sync(int handle) {
  if (!faults_.Admit(EnvCall::kSync)) return -1;
  return HandleOf(handle) == nullptr ? Fail(EBADF) : 0;
}

int MemoryEnv::DataSync(int handle) {
  if (!faults_.Admit(EnvCall::kSync)) return -1;
  return HandleOf(handle) == nullptr ? Fail(EBADF) : 0;
}

int MemoryEnv::Truncate(int handle, off_t size) {
  if (!faults_.Admit(EnvCall::kTruncate)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  if (!Writable(h->flags) || h->node->kind != FileKind::kRegular || size < 0)
    return Fail(EINVAL);
  h->node->data.resize(static_cast<size_t>(size), '\0');
  h->node->modified = NowSeconds();
  return 0;
}

int MemoryEnv::StatHandle(int handle, FileInfo& info) {
  if (!faults_.Admit(EnvCall::kStat)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  info.kind = h->node->kind;
  info.size = static_cast<off_t>(h->node->data.size());
  info.modified = h->node->modified;
  info.device = 1;
  info.inode = h->node->inode;
  return 0;
}

int MemoryEnv::MakeBlocking(int handle) {
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  h->flags &= ~O_NONBLOCK;
  return 0;
}

// The fake has no owners or permission bits to change.
int MemoryEnv::ChangeAccess(int handle, mode_t, gid_t) {
  return HandleOf(handle) == nullptr ? Fail(EBADF) : 0;
}

// --- Locks
// ------------------------------------------------------------------------

void MemoryEnv::DropExpiredLocks(Node& node) {
  std::erase_if(node.locks, [this](const HeldLock& l) {
    return l.release_at.count() > 0 && l.release_at <= elapsed_;
  });
}

int MemoryEnv::TryLock(int handle, const EnvLock& lock) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  if (lock.exclusive ? !Writable(h->flags) : !Readable(h->flags))
    return Fail(EBADF);
  if (lock.start < 0 || lock.length < 0) return Fail(EINVAL);
  Node& node = *h->node;
  DropExpiredLocks(node);
  const off_t end = lock.length == 0 ? kEndOfAll : lock.start + lock.length;
  for (const HeldLock& held : node.locks) {
    if (held.owner != 0 && Overlap(held.start, held.end, lock.start, end) &&
        (held.exclusive || lock.exclusive))
      return Fail(EAGAIN);
  }
  // The process's own locks over the range take the new mode: cut them out,
  // then lay the new one down.
  CutOwnLocks(node, lock.start, end);
  node.locks.push_back({0, lock.exclusive, lock.start, end, {}});
  return 0;
}

void MemoryEnv::CutOwnLocks(Node& node, off_t start, off_t end) {
  std::vector<HeldLock> kept;
  for (const HeldLock& held : node.locks) {
    if (held.owner != 0 || !Overlap(held.start, held.end, start, end)) {
      kept.push_back(held);
      continue;
    }
    if (held.start < start) {
      HeldLock left = held;
      left.end = start;
      kept.push_back(left);
    }
    if (held.end > end) {
      HeldLock right = held;
      right.start = end;
      kept.push_back(right);
    }
  }
  node.locks = std::move(kept);
}

int MemoryEnv::Unlock(int handle, off_t start, off_t length) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  if (start < 0 || length < 0) return Fail(EINVAL);
  CutOwnLocks(*h->node, start, length == 0 ? kEndOfAll : start + length);
  return 0;
}

int MemoryEnv::TestLock(int handle, const EnvLock& lock, bool& held) {
  if (!faults_.Admit(EnvCall::kLock)) return -1;
  Handle* h = HandleOf(handle);
  if (h == nullptr) return Fail(EBADF);
  if (lock.start < 0 || lock.length < 0) return Fail(EINVAL);
  DropExpiredLocks(*h->node);
  const off_t end = lock.length == 0 ? kEndOfAll : lock.start + lock.length;
  held = std::any_of(
      h->node->locks.begin(), h->node->locks.end(), [&](const HeldLock& l) {
        return l.owner != 0 && Overlap(l.start, l.end, lock.start, end) &&
               (l.exclusive || lock.exclusive);
      });
  return 0;
}

// --- Names
// --------------------------------------------------------------------------

int MemoryEnv::Stat(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  if (!faults_.Admit(EnvCall::kStat)) return -1;
  const std::string abs = Absolute(path);
  if (const int error = ParentError(abs); error != 0) return Fail(error);
  const auto node = Find(abs);
  if (!node) return Fail(ENOENT);
  info.kind = node->kind;
  info.size = static_cast<off_t>(node->data.size());
  info.modified = node->modified;
  info.device = 1;
  info.inode = node->inode;
  return 0;
}

int MemoryEnv::LinkStat(const std::string& path, FileInfo& info) {
  return Stat(path, info);  // the fake has no links
}

int MemoryEnv::MakeDir(const std::string& path, mode_t) {
  if (!faults_.Admit(EnvCall::kMakeDir)) return -1;
  const std::string abs = Absolute(path);
  if (const int error = ParentError(abs); error != 0) return Fail(error);
  if (Find(abs)) return Fail(EEXIST);
  nodes_[abs] = NewNode(FileKind::kDirectory);
  return 0;
}

int MemoryEnv::Remove(const std::string& path) {
  if (!faults_.Admit(EnvCall::kRemove)) return -1;
  const std::string abs = Absolute(path);
  if (const int error = ParentError(abs); error != 0) return Fail(error);
  const auto it = nodes_.find(abs);
  if (it == nodes_.end()) return Fail(ENOENT);
  if (it->second->kind == FileKind::kDirectory) return Fail(EISDIR);
  nodes_.erase(it);  // open handles keep the bytes
  return 0;
}

int MemoryEnv::Rename(const std::string& from, const std::string& to) {
  if (!faults_.Admit(EnvCall::kRename)) return -1;
  const std::string src = Absolute(from);
  const std::string dst = Absolute(to);
  if (const int error = ParentError(src); error != 0) return Fail(error);
  if (const int error = ParentError(dst); error != 0) return Fail(error);
  const auto node = Find(src);
  if (!node) return Fail(ENOENT);
  if (src == dst) return 0;
  const bool is_dir = node->kind == FileKind::kDirectory;
  if (const auto there = Find(dst)) {
    const bool there_dir = there->kind == FileKind::kDirectory;
    if (is_dir && !there_dir) return Fail(ENOTDIR);
    if (!is_dir && there_dir) return Fail(EISDIR);
    if (there_dir) {
      const auto child = nodes_.lower_bound(ChildPrefix(dst));
      if (child != nodes_.end() && child->first.starts_with(ChildPrefix(dst)))
        return Fail(ENOTEMPTY);
    }
  }
  if (is_dir && dst.starts_with(ChildPrefix(src))) return Fail(EINVAL);
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
  moved.emplace_back(dst, node);
  nodes_.erase(src);
  if (is_dir) {
    const std::string prefix = ChildPrefix(src);
    for (auto it = nodes_.lower_bound(prefix);
         it != nodes_.end() && it->first.starts_with(prefix);) {
      moved.emplace_back(ChildPrefix(dst) + it->first.substr(prefix.size()),
                         it->second);
      it = nodes_.erase(it);
    }
  }
  for (auto& [name, moved_node] : moved) nodes_[name] = std::move(moved_node);
  return 0;
}

int MemoryEnv::List(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  if (!faults_.Admit(EnvCall::kList)) return -1;
  const std::string abs = Absolute(dir.empty() ? "." : dir);
  if (const int error = ParentError(abs); error != 0) return Fail(error);
  const auto node = Find(abs);
  if (!node) return Fail(ENOENT);
  if (node->kind != FileKind::kDirectory) return Fail(ENOTDIR);
  const std::string prefix = ChildPrefix(abs);
  for (auto it = nodes_.lower_bound(prefix);
       it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    const std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos)
      names.push_back(rest);
  }
  return 0;
}

// --- Clock and waits
// ----------------------------------------------------------------

std::chrono::system_clock::time_point MemoryEnv::Now() {
  return std::chrono::system_clock::time_point(
             std::chrono::seconds(kStartSeconds)) +
         elapsed_;
}

std::chrono::steady_clock::time_point MemoryEnv::Monotonic() {
  // Far from zero, so that "a while ago" never comes before the clock's start.
  return std::chrono::steady_clock::time_point(std::chrono::hours(1)) +
         elapsed_;
}

bool MemoryEnv::LocalTime(std::time_t when, std::tm& out) {
  return ::gmtime_r(&when, &out) != nullptr;
}

void MemoryEnv::SleepFor(std::chrono::microseconds duration) {
  faults_.Admit(EnvCall::kSleep);  // counted; a sleep cannot fail
  Advance(duration);
}

int MemoryEnv::Poll(pollfd* fds, nfds_t count, int timeout_ms) {
  if (timeout_ms < 0) return PosixEnv().Poll(fds, count, timeout_ms);
  const auto until = elapsed_ + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const int ready = PosixEnv().Poll(fds, count, 0);
    if (ready != 0) return ready;
    if (!RunEventDue(until)) break;
  }
  elapsed_ = until;
  return 0;
}

bool MemoryEnv::Allow(EnvCall call) { return faults_.Admit(call); }

int MemoryEnv::RealPath(const std::string& path, std::string& out) {
  const std::string abs = Absolute(path);
  if (!Find(abs)) {
    errno = ENOENT;
    return -1;
  }
  out = abs;
  return 0;
}

int MemoryEnv::ReadLink(const std::string& path, std::string&) {
  errno = Find(Absolute(path)) ? EINVAL : ENOENT;
  return -1;
}

int MemoryEnv::ChangeMode(const std::string& path, mode_t) {
  if (Find(Absolute(path))) return 0;
  errno = ENOENT;
  return -1;
}

int MemoryEnv::CurrentDir(std::string& out) {
  out = working_dir_;
  return 0;
}

int MemoryEnv::ChangeDir(const std::string& path) {
  const std::string abs = Absolute(path);
  const auto node = Find(abs);
  if (!node || node->kind != FileKind::kDirectory) {
    errno = node ? ENOTDIR : ENOENT;
    return -1;
  }
  working_dir_ = abs;
  return 0;
}

}  // namespace nuvarion::platform
