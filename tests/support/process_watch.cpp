#include "tests/support/process_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace nuvarion::testing {
namespace {

// The system call `pid` is blocked in, with its arguments; false while it
// runs (the file says "running") or when it cannot be read.
bool BlockedCall(pid_t pid, long& number, unsigned long (&args)[6]) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(in >> first) || first == "running") return false;
  try {
    number = std::stol(first);
    for (unsigned long& a : args) {
      std::string word;
      if (!(in >> word)) return false;
      a = std::stoul(word, nullptr, 16);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Whether the pollfd array at `address` in `pid` asks for input on `fd`.
bool PollsForInput(pid_t pid, unsigned long address, unsigned long count,
                   int fd) {
  const int mem =
      ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (mem < 0) return false;
  bool found = false;
  for (unsigned long i = 0; i < count && i < 64 && !found; ++i) {
    pollfd p{};
    if (::pread(mem, &p, sizeof p,
                static_cast<off_t>(address + i * sizeof p)) !=
        static_cast<ssize_t>(sizeof p))
      break;
    found = p.fd == fd && (p.events & POLLIN) != 0;
  }
  ::close(mem);
  return found;
}

}  // namespace

bool WaitsForInputOn(pid_t pid, int fd) {
  long number = -1;
  unsigned long args[6];
  if (!BlockedCall(pid, number, args)) return false;
  if (number == SYS_read) return args[0] == static_cast<unsigned long>(fd);
#ifdef SYS_poll
  if (number == SYS_poll) return PollsForInput(pid, args[0], args[1], fd);
#endif
  if (number == SYS_ppoll) return PollsForInput(pid, args[0], args[1], fd);
  return false;
}

bool Sleeping(pid_t pid) {
  long number = -1;
  unsigned long args[6];
  if (!BlockedCall(pid, number, args)) return false;
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

bool WaitsForLock(pid_t pid) {
  long number = -1;
  unsigned long args[6];
  if (!BlockedCall(pid, number, args)) return false;
  return number == SYS_fcntl &&
         (args[1] == F_SETLKW || args[1] == F_OFD_SETLKW);
}

bool HasOpen(pid_t pid, const std::string& path) {
  struct stat want;
  if (::stat(path.c_str(), &want) != 0) return false;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    struct stat st;
    if (e->d_name[0] != '.' && ::stat((fds + e->d_name).c_str(), &st) == 0 &&
        st.st_dev == want.st_dev && st.st_ino == want.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return children;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + e->d_name + "/children");
    pid_t child = 0;
    while (in >> child) children.push_back(child);
  }
  ::closedir(dir);
  return children;
}

pid_t DescendantNamed(pid_t pid, const std::string& name) {
  for (pid_t child : ChildrenOf(pid)) {
    std::ifstream in("/proc/" + std::to_string(child) + "/comm");
    std::string comm;
    if (std::getline(in, comm) && comm == name) return child;
    if (pid_t deeper = DescendantNamed(child, name)) return deeper;
  }
  return 0;
}

bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace nuvarion::testing
