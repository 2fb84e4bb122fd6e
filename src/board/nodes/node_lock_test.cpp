#include "board/nodes/node_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

// A session on its own process (node locks belong to processes): takes a
// node like `--node auto` and holds it until killed.
class Holder {
 public:
  Holder(const std::string& dir, int nodes, int requested) {
    int p[2];
    if (::pipe(p) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(p[0]);
      NodeLock lock;
      std::string error;
      int node = lock.Acquire(dir, nodes, requested, error) ? lock.node() : 0;
      [[maybe_unused]] ssize_t n = ::write(p[1], &node, sizeof node);
      ::pause();
      ::_exit(0);
    }
    ::close(p[1]);
    if (::read(p[0], &node_, sizeof node_) != sizeof node_) node_ = -1;
    ::close(p[0]);
  }
  ~Holder() { Kill(); }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_,
           SIGKILL);  // no destructor, no cleanup: the lock must go anyway
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int node() const { return node_; }

 private:
  pid_t pid_ = -1;
  int node_ = -1;
};

TEST(NodeLockTest, AutoTakesTheLowestFreeNodeAndAKilledSessionFreesIt) {
  TempDir dir;
  Holder a(dir.path(), 3, 0), b(dir.path(), 3, 0), c(dir.path(), 3, 0);
  EXPECT_EQ(a.node(), 1);
  EXPECT_EQ(b.node(), 2);
  EXPECT_EQ(c.node(), 3);
  Holder full(dir.path(), 3, 0);
  EXPECT_EQ(full.node(), 0);
  Holder taken(dir.path(), 3, 2);
  EXPECT_EQ(taken.node(), 0);

  b.Kill();
  Holder again(dir.path(), 3, 0);
  EXPECT_EQ(again.node(), 2);
}

TEST(NodeLockTest, SaysWhyNoNodeCanBeHad) {
  TempDir dir;
  Holder only(dir.path(), 1, 0);
  ASSERT_EQ(only.node(), 1);
  struct Case {
    int nodes, requested;
    std::string error;
  } cases[] = {
      {1, 0, "every node of the board is in use"},
      {1, 1, "node 1 is in use"},
      {1, 2, "node 2 is outside the board's 1 node(s)"},
  };
  for (const Case& c : cases) {
    NodeLock lock;
    std::string error;
    // In another process, as a second session would be.
    pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = lock.Acquire(dir.path(), c.nodes, c.requested, error);
      ::_exit(!ok && error == c.error ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.error;
  }
}

}  // namespace
}  // namespace nuvarion::board
