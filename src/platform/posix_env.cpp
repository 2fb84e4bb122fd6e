// The real environment: each call is the system call it names.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/env.h"

namespace nuvarion::platform {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode)) return FileKind::kCharDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  return FileKind::kOther;
}

void Fill(const struct stat& st, FileInfo& info) {
  info.kind = KindOf(st.st_mode);
  info.size = st.st_size;
  info.modified = st.st_mtime;
  info.modified_ns = st.st_mtim.tv_nsec;
  info.device = st.st_dev;
  info.inode = st.st_ino;
}

struct flock Flock(short type, off_t start, off_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}

// The deadline of a lock wait: a timer that sends this thread a signal
// whose handler does nothing but interrupt the blocked fcntl (installed
// without SA_RESTART). It fires again every few milliseconds past the
// deadline, so a first signal that lands just before the wait begins
// cannot leave the wait without end.
class LockDeadline {
 public:
  explicit LockDeadline(std::chrono::milliseconds limit) {
    static std::once_flag installed;
    std::call_once(installed, [] {
      struct sigaction sa {};
      sa.sa_handler = [](int) {};
      sigemptyset(&sa.sa_mask);
      ::sigaction(Signal(), &sa, nullptr);
    });
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = Signal();
    ev._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return;
    armed_ = true;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(limit);
    itimerspec when{};
    when.it_value.tv_sec = s.count();
    when.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(limit - s)
            .count());
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
      when.it_value.tv_nsec = 1;
    when.it_interval.tv_nsec = 5'000'000;
    ::timer_settime(timer_, 0, &when, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, Signal());
    ::pthread_sigmask(SIG_UNBLOCK, &set, &old_mask_);
  }
  ~LockDeadline() {
    if (!armed_) return;
    ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  LockDeadline(const LockDeadline&) = delete;
  LockDeadline& operator=(const LockDeadline&) = delete;
  bool armed() const { return armed_; }

 private:
  // The first real-time signal the C library leaves to programs; nothing
  // else of the board uses it.
  static int Signal() { return SIGRTMIN; }
  timer_t timer_{};
  bool armed_ = false;
  sigset_t old_mask_{};
};

class PosixEnvImpl final : public Env {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
  }
  int Close(int handle) override { return ::close(handle); }
  ssize_t Read(int handle, void* buffer, size_t size) override {
    return ::read(handle, buffer, size);
  }
  ssize_t ReadAt(int handle, void* buffer, size_t size, off_t offset) override {
    return ::pread(handle, buffer, size, offset);
  }
  ssize_t Write(int handle, const void* data, size_t size) override {
    return ::write(handle, data, size);
  }
  ssize_t WriteAt(int handle, const void* data, size_t size,
                  off_t offset) override {
    return ::pwrite(handle, data, size, offset);
  }
  int Sync(int handle) override { return ::fsync(handle); }
  int DataSync(int handle) override { return ::fdatasync(handle); }
  int Truncate(int handle, off_t size) override {
    return ::ftruncate(handle, size);
  }
  int StatHandle(int handle, FileInfo& info) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return -1;
    Fill(st, info);
    return 0;
  }
  int MakeBlocking(int handle) override {
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0) return -1;
    return ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
  }
  int ChangeAccess(int handle, mode_t mode, gid_t group) override {
    if (group != static_cast<gid_t>(-1) &&
        ::fchown(handle, static_cast<uid_t>(-1), group) != 0)
      return -1;
    return ::fchmod(handle, mode);
  }

  int TryLock(int handle, const EnvLock& lock) override {
    struct flock fl =
        Flock(lock.exclusive ? F_WRLCK : F_RDLCK, lock.start, lock.length);
    return ::fcntl(handle, F_SETLK, &fl);
  }
  int Unlock(int handle, off_t start, off_t length) override {
    struct flock fl = Flock(F_UNLCK, start, length);
    return ::fcntl(handle, F_SETLK, &fl);
  }
  int TestLock(int handle, const EnvLock& lock, bool& held) override {
    struct flock fl =
        Flock(lock.exclusive ? F_WRLCK : F_RDLCK, lock.start, lock.length);
    if (::fcntl(handle, F_GETLK, &fl) != 0) return -1;
    held = fl.l_type != F_UNLCK;
    return 0;
  }

  int WaitLock(int handle, const EnvLock& lock,
               std::chrono::milliseconds limit) override {
    struct flock fl =
        Flock(lock.exclusive ? F_WRLCK : F_RDLCK, lock.start, lock.length);
    if (::fcntl(handle, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (limit.count() <= 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    LockDeadline timer(limit);
    if (!timer.armed()) return -1;
    if (::fcntl(handle, F_OFD_SETLKW, &fl) == 0) return 0;
    if (errno == EINTR && std::chrono::steady_clock::now() >= deadline)
      errno = ETIMEDOUT;
    return -1;
  }

  int Stat(const std::string& path, FileInfo& info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      info = FileInfo{};
      return -1;
    }
    Fill(st, info);
    return 0;
  }
  int LinkStat(const std::string& path, FileInfo& info) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      info = FileInfo{};
      return -1;
    }
    Fill(st, info);
    if (S_ISLNK(st.st_mode)) info.kind = FileKind::kOther;
    return 0;
  }
  int MakeDir(const std::string& path, mode_t mode) override {
    return ::mkdir(path.c_str(), mode);
  }
  int Remove(const std::string& path) override {
    return ::unlink(path.c_str());
  }
  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int List(const std::string& dir, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return -1;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return 0;
  }

  int RealPath(const std::string& path, std::string& out) override {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return -1;
    out = real;
    std::free(real);
    return 0;
  }
  int ReadLink(const std::string& path, std::string& out) override {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return -1;
    out.assign(buf, static_cast<size_t>(n));
    return 0;
  }
  int ChangeMode(const std::string& path, mode_t mode) override {
    return ::chmod(path.c_str(), mode);
  }
  int CurrentDir(std::string& out) override {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return -1;
    out = buf;
    return 0;
  }
  int ChangeDir(const std::string& path) override {
    return ::chdir(path.c_str());
  }

  std::chrono::system_clock::time_point Now() override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point Monotonic() override {
    return std::chrono::steady_clock::now();
  }
  bool LocalTime(std::time_t when, std::tm& out) override {
    return ::localtime_r(&when, &out) != nullptr;
  }
  std::time_t FromLocalTime(std::tm& local) override {
    return std::mktime(&local);
  }
  void SleepFor(std::chrono::microseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return ::poll(fds, count, timeout_ms);
  }

  bool Allow(EnvCall) override { return true; }
};

Env* current = nullptr;

}  // namespace

std::time_t Env::NowSeconds() {
  return std::chrono::system_clock::to_time_t(Now());
}

Env& PosixEnv() {
  static PosixEnvImpl env;
  return env;
}

Env& CurrentEnv() { return current != nullptr ? *current : PosixEnv(); }

ScopedEnv::ScopedEnv(Env& env) : previous_(current) { current = &env; }
ScopedEnv::~ScopedEnv() { current = previous_; }

}  // namespace nuvarion::platform
