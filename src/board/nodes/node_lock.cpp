#include "board/nodes/node_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/env.h"
#include "platform/file_names.h"

namespace nuvarion::board {
namespace {

// Opens and locks one node's lock file without waiting; not open when taken.
platform::File TryLock(const std::string& path, bool& busy,
                       std::string& error) {
  busy = false;
  platform::FileError failed;
  platform::File file = platform::OpenForUpdate(path, O_CREAT, failed);
  if (file.is_open()) {
    switch (platform::TryLock(file, platform::LockKind::kExclusive,
                              platform::kWholeFile, failed)) {
      case platform::LockResult::kLocked:
        return file;
      case platform::LockResult::kBusy:
        busy = true;
        return platform::File();
      case platform::LockResult::kFailed:
      case platform::LockResult::kInterrupted:
        break;
    }
  }
  error = failed.text;
  return platform::File();
}

// The node's line: who, and since when. Rewritten whole each time.
void WriteHolder(const platform::File& file, std::string_view name,
                 long long since, std::string_view typed = {}) {
  std::string line(name);
  line += '\t' + std::to_string(since);
  if (!typed.empty()) {
    line += '\t';
    line += typed;
  }
  line += '\n';
  platform::FileError failed;
  // What `who` shows is a courtesy: a failed write keeps the node all the same.
  if (platform::CurrentEnv().Truncate(file.fd(), 0) == 0)
    platform::WriteAt(file, 0, line, failed);
}

}  // namespace

void NodeLock::SetCaller(std::string_view name) const {
  if (file_.is_open()) WriteHolder(file_, name, since_);
}

void NodeLock::SetTypedName(std::string_view name) const {
  if (file_.is_open()) WriteHolder(file_, "", since_, name);
}

bool NodeLock::Describe(const std::string& board_dir, int node,
                        std::string& name, long long& since,
                        std::string* typed) {
  name.clear();
  since = 0;
  if (typed != nullptr) typed->clear();
  platform::FileError failed;
  const platform::File file = platform::OpenForReading(
      board_dir + "nodes/node" + std::to_string(node) + ".lck", failed);
  if (!file.is_open() ||
      !platform::HeldByAnother(file, platform::LockKind::kExclusive,
                               platform::kWholeFile)) {
    return false;
  }
  char buf[256];
  const ssize_t got = platform::ReadUpTo(file, 0, buf, sizeof buf, failed);
  const std::string line(buf, got > 0 ? static_cast<size_t>(got) : 0);
  const size_t tab = line.find('\t');
  if (tab != std::string::npos) {
    name = line.substr(0, tab);
    since = std::atoll(line.c_str() + tab + 1);
    const size_t second = line.find('\t', tab + 1);
    if (typed != nullptr && second != std::string::npos) {
      const size_t end = line.find('\n', second);
      *typed =
          line.substr(second + 1, end == std::string::npos ? std::string::npos
                                                           : end - second - 1);
    }
  }
  return true;
}

bool NodeLock::InUse(const std::string& board_dir, int node) {
  platform::FileError failed;
  const platform::File file = platform::OpenForReading(
      board_dir + "nodes/node" + std::to_string(node) + ".lck", failed);
  return file.is_open() &&
         platform::HeldByAnother(file, platform::LockKind::kExclusive,
                                 platform::kWholeFile);
}

bool NodeLock::Acquire(const std::string& board_dir, int nodes, int requested,
                       std::string& error) {
  const std::string dir = board_dir + "nodes";
  platform::FileError made;
  if (!platform::MakeDirectory(dir, made)) {
    error = "cannot create " + dir + ": " + std::strerror(made.code);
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
    platform::File file =
        TryLock(dir + "/node" + std::to_string(n) + ".lck", busy, error);
    if (file.is_open()) {
      file_ = std::move(file);
      node_ = n;
      since_ = static_cast<long long>(platform::CurrentEnv().NowSeconds());
      WriteHolder(file_, "", since_);
      return true;
    }
    if (!busy) return false;
  }
  error = requested > 0 ? "node " + std::to_string(requested) + " is in use"
                        : "every node of the board is in use";
  return false;
}

}  // namespace nuvarion::board
