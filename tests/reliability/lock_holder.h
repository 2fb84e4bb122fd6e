// A lock on a file of the board held by another program (a JAM tool, a
// stuck node): a separate python3 process taking a real fcntl lock, as any
// other tool on the board would.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {

// Holds an fcntl write lock on `length` bytes (0: all) of a file of the
// board from another process until destroyed; with `length` -1 the file is
// an SQLite database and the hold is an open write transaction.
class LockHolder {
 public:
  LockHolder(const TestBoard& board, const std::string& file, int length) {
    const std::string path = board.dir() + file;
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(ready[1], 1);
      const std::string code =
          "import fcntl, os, sqlite3, sys, time\n"
          "os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
          "if int(sys.argv[2]) < 0:\n"
          "    db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
          "    db.execute('BEGIN IMMEDIATE')\n"
          "else:\n"
          "    f = open(sys.argv[1], 'a+')\n"
          "    fcntl.lockf(f, fcntl.LOCK_EX, int(sys.argv[2]), 0, 0)\n"
          "print('held', flush=True)\n"
          "time.sleep(120)\n";
      ::execlp("python3", "python3", "-c", code.c_str(), path.c_str(),
               std::to_string(length).c_str(), nullptr);
      ::_exit(127);
    }
    ::close(ready[1]);
    char buf[8] = {};
    if (::read(ready[0], buf, 4) != 4)
      ADD_FAILURE() << "the lock holder did not start";
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace nuvarion::testing
