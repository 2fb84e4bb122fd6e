#include "board/nodes/node_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace nuvarion::board {
namespace {

// Opens and locks one node's lock file without waiting; not open when taken.
platform::File TryLock(const std::string& path, bool& busy, std::string& error) {
  busy = false;
  platform::FileError failed;
  platform::File file = platform::OpenForUpdate(path, O_CREAT, failed);
  if (file.is_open()) {
    switch (platform::TryLock(file, platform::LockKind::kExclusive,
                              platform::kWholeFile, failed)) {
      case platform::LockResult::kLocked: return file;
      case platform::LockResult::kBusy: busy = true; return platform::File();
      case platform::LockResult::kFailed:
      case platform::LockResult::kInterrupted: break;
    }
  }
  error = failed.text;
  return platform::File();
}

}  // namespace

bool NodeLock::InUse(const std::string& board_dir, int node) {
  platform::FileError failed;
  const platform::File file = platform::OpenForReading(
      board_dir + "nodes/node" + std::to_string(node) + ".lck", failed);
  return file.is_open() && platform::HeldByAnother(file, platform::LockKind::kExclusive,
                                                   platform::kWholeFile);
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
    platform::File file = TryLock(dir + "/node" + std::to_string(n) + ".lck", busy, error);
    if (file.is_open()) {
      file_ = std::move(file);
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
