#include "app/who_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "board/nodes/node_lock.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::app {
namespace {

using nuvarion::testing::TempDir;

std::string RunNuvarion(const std::string& args, int& status) {
  std::string out;
  std::FILE* p = ::popen(
      (std::string(NUVARION_BINARY) + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

// Another process holding nodes, as running sessions do.
class NodeHolder {
 public:
  // Node n's caller is names[i] for the i-th node; an empty name is a caller
  // still logging on.
  NodeHolder(const std::string& dir, std::initializer_list<int> nodes,
             std::initializer_list<const char*> names = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      board::NodeLock locks[4];
      std::string error;
      int i = 0;
      for (int n : nodes) {
        locks[i].Acquire(dir, 4, n, error);
        if (static_cast<size_t>(i) < names.size() &&
            names.begin()[i][0] != '\0')
          locks[i].SetCaller(names.begin()[i]);
        ++i;
      }
      char b = 1;
      if (::write(ready[1], &b, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    char b;
    ::close(ready[1]);
    if (::read(ready[0], &b, 1) != 1) ADD_FAILURE() << "holder did not start";
    ::close(ready[0]);
  }
  ~NodeHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// "Node N: <caller>, on line since YYYY-MM-DD HH:MM[: <note>]"
std::string WithoutTimes(const std::string& listing) {
  std::string out;
  size_t from = 0;
  for (size_t at = 0; (at = listing.find("since ", at)) != std::string::npos;) {
    at += 6;
    if (listing.size() >= at + 16 && listing[at + 4] == '-' &&
        listing[at + 13] == ':') {
      out.append(listing, from, at - from);
      out += 'T';
      from = at + 16;
    }
  }
  out.append(listing, from, std::string::npos);
  return out;
}

TEST(Who, NamesTheCallerOfEveryHeldNodeAndWhatTheyAreDoingInUtf8) {
  TempDir board;
  board.Write("board.ini", "[Board]\r\nNodes = 4\r\n");
  board.Write("userdoes.1",
              "Using Nuvarion 2.20\xE1"
              "1 ");
  board.Write("userdoes.2", "left by a session killed with -9");
  board.Write("userdoes.3", "Reading \x1B[2Jmail\r\n");
  board.Write("userdoes.4", "beyond the board's nodes");
  // Node 2 was held by a caller whose session died: its lock file still
  // names them, but nobody holds it.
  board.Write("nodes/node2.lck", "Gone Caller\t1700000000\n");
  NodeHolder holder(board.path(), {1, 3, 4}, {"J\x81rgen", "", "Eve \x1B[31m"});
  board::BoardConfig config;
  std::string error;
  ASSERT_TRUE(board::LoadBoardConfig(board.path(), config, error)) << error;
  const std::string expected =
      "Node 1: J\xC3\xBCrgen, on line since T: Using Nuvarion 2.20\xC3\x9F"
      "1\n"
      "Node 3: (logging on), on line since T: Reading \\x1b[2Jmail\n"
      "Node 4: Eve \\x1b[31m, on line since T: beyond the board's nodes\n";
  EXPECT_EQ(WithoutTimes(NodeActivityListing(config)), expected);

  int status = -1;
  EXPECT_EQ(WithoutTimes(RunNuvarion("who --board " + board.path(), status)),
            expected);
  EXPECT_EQ(status, 0);
  RunNuvarion("who", status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(Who, SaysSoWhenNobodyIsOnLine) {
  TempDir board;
  board.Write("board.ini", "[Board]\r\nNodes = 2\r\n");
  board.Write("userdoes.1", "left by a session killed with -9");
  int status = -1;
  EXPECT_EQ(RunNuvarion("who --board " + board.path(), status),
            "Nobody is on line.\n");
  EXPECT_EQ(status, 0);
  NodeHolder holder(board.path(), {2}, {"Ann Caller"});
  EXPECT_EQ(WithoutTimes(RunNuvarion("who --board " + board.path(), status)),
            "Node 2: Ann Caller, on line since T\n");
}

}  // namespace
}  // namespace nuvarion::app
