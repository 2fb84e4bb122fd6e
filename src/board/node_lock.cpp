#include "board/node_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvarion::board {
namespace {

// Opens and locks one node's lock file without waiting; -1 when taken.
int TryLock(const std::string& path, bool& busy, std::string& error) {
  busy = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &fl) != 0) {
    busy = errno == EACCES || errno == EAGAIN;
    if (!busy) error = "cannot lock " + path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

NodeLock::~NodeLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool NodeLock::Acquire(const std::string& board_dir, int nodes, int requested,
                       std::string& error) {
  const std::string dir = board_dir + "nodes";
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (requested > nodes) {
    error = "node " + std::to_string(requested) + " is outside the board's " +
            std::to_string(nodes) + " node(s)";
    return false;
  }
  int first = requested > 0 ? requested : 1;
  int last = requested > 0 ? requested : nodes;
  for (int n = first; n <= last; ++n) {
    bool busy = false;
    int fd = TryLock(dir + "/node" + std::to_string(n) + ".lck", busy, error);
    if (fd >= 0) {
      fd_ = fd;
      node_ = n;
      return true;
    }
    if (!busy) return false;
  }
  error = requested > 0 ? "node " + std::to_string(requested) + " is in use"
                        : "every node of the board is in use";
  return false;
}

}  // namespace nuvarion::board
