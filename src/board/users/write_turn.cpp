#include "board/users/write_turn.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env.h"

namespace nuvarion::board {

WriteTurn::WriteTurn(const std::string& dir, std::chrono::milliseconds wait) {
  platform::FileError failed;
  file_ = platform::OpenForUpdate(dir + "users.lock", O_CREAT, failed);
  if (!file_.is_open()) {
    error_ = failed.text;
    return;
  }
  platform::Env& env = platform::CurrentEnv();
  const auto deadline = env.Monotonic() + wait;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - env.Monotonic());
    if (env.WaitLock(file_.fd(), platform::EnvLock{true, 0, 0},
                     std::max(left, std::chrono::milliseconds(0))) == 0) {
      held_ = true;
      return;
    }
    // Another signal woke the wait before its deadline: wait out the rest.
    if (errno == EINTR && env.Monotonic() < deadline) continue;
    if (errno == ETIMEDOUT || errno == EINTR) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g",
                    static_cast<double>(wait.count()) / 1000.0);
      error_ = std::string("another node held its write lock past the ") +
               seconds + " s wait";
    } else {
      error_ = "cannot lock " + file_.path() + ": " + std::strerror(errno);
    }
    return;
  }
}

}  // namespace nuvarion::board
