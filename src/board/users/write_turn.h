// The user base's write lock among the board's own processes: DIR/users.lock,
// taken for each write before SQLite's own lock is asked for. SQLite's lock
// is polled by its busy handler; this one is waited for asleep in the kernel
// (Env::WaitLock), so nodes saving at once queue for it in turn instead of
// spinning on the shared-memory locks, and SQLite's lock is free for the one
// that holds this. A writer that is not the board (the sqlite3 shell) still
// meets SQLite's lock and the busy handler.
#pragma once

#include <chrono>
#include <string>

#include "platform/file.h"

namespace nuvarion::board {

class WriteTurn {
 public:
  // Waits at most `wait` for the lock of DIR/users.lock (`dir` ends with
  // '/'), making the file when it is missing.
  WriteTurn(const std::string& dir, std::chrono::milliseconds wait);
  // The lock goes with the handle.
  ~WriteTurn() = default;
  WriteTurn(const WriteTurn&) = delete;
  WriteTurn& operator=(const WriteTurn&) = delete;

  bool held() const { return held_; }
  // Why it is not held: "another node held it past the N s wait", or why
  // the file cannot be opened or locked.
  const std::string& error() const { return error_; }

 private:
  platform::File file_;
  bool held_ = false;
  std::string error_;
};

}  // namespace nuvarion::board
