// Several nodes, and other JAM tools, writing one base at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "tests/support/process_watch.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

constexpr int kProcesses = 32;
constexpr int kPostsEach = 8;

class ConcurrentPostTest : public ::testing::Test {
 protected:
  ConcurrentPostTest() {
    board_.Write("board.ini",
                 "[Area 2]\nName = Echo\nKind = echo\nBase = msgbase/echo\n");
    board_.Write("AKA.PRO", std::string("\x02\0\x18\x01\x01\0\0\0", 8));
    std::string error;
    EXPECT_TRUE(LoadBoardConfig(board_.path(), config_, error)) << error;
  }
  std::string Base() const { return board_.path() + "msgbase/echo"; }

  TempDir board_;
  BoardConfig config_;
};

TEST_F(ConcurrentPostTest, ThirtyTwoNodesLoseNothingAndShareNoNumber) {
  int go[2], numbers[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(numbers), 0);
  std::vector<pid_t> children;
  for (int k = 0; k < kProcesses; ++k) {
    const std::string work = board_.path() + "node" + std::to_string(k) + "/";
    board_.Write("node" + std::to_string(k) + "/MSGTMP",
                 "Body of node " + std::to_string(k) + "\r\n");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      ::close(numbers[0]);
      char c;
      (void)::read(go[0], &c, 1);  // all start together when the pipe closes
      MessageAreas areas(config_, [](const std::string&) { ::_exit(3); });
      for (int j = 0; j < kPostsEach; ++j) {
        const std::string from =
            "Node " + std::to_string(k) + " post " + std::to_string(j);
        int32_t n = static_cast<int32_t>(
            areas.PostMessage(from, "All", "Load", 2, 0, work));
        if (n < 0 || ::write(numbers[1], &n, sizeof n) != sizeof n) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(numbers[1]);
  ::close(go[1]);
  std::vector<int32_t> got;
  for (int32_t n; ::read(numbers[0], &n, sizeof n) == sizeof n;)
    got.push_back(n);
  ::close(numbers[0]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const size_t total = kProcesses * kPostsEach;
  ASSERT_EQ(got.size(), total);
  std::set<int32_t> unique(got.begin(), got.end());
  EXPECT_EQ(unique.size(), total);
  EXPECT_EQ(*unique.begin(), 1);
  EXPECT_EQ(*unique.rbegin(), static_cast<int32_t>(total));

  jam::BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(Base(), error)) << error;
  ASSERT_EQ(reader.size(), total);
  EXPECT_EQ(reader.fixed_header().active_msgs, total);
  EXPECT_EQ(reader.fixed_header().mod_counter, total);
  std::set<std::string> senders, ids;
  for (size_t i = 0; i < total; ++i) {
    jam::Message m;
    ASSERT_EQ(reader.Read(i, m, error), jam::BaseReader::Slot::kMessage)
        << error;
    EXPECT_EQ(m.header.message_number, reader.NumberAt(i));
    const std::string from = *m.Find(jam::subfield::kSenderName);
    // Each text belongs with its own header; an echo post ends with the
    // tear and origin lines.
    EXPECT_EQ(m.text, "Body of node " + from.substr(5, from.find(' ', 5) - 5) +
                          "\r--- Nuvarion 2.20\xE1"
                          "1\r * Origin: Echo (2:280/1)\r");
    senders.insert(from);
    ids.insert(*m.Find(jam::subfield::kMsgId));
  }
  EXPECT_EQ(senders.size(), total);
  EXPECT_EQ(ids.size(), total);
}

// A tosser holds the lock and renumbers the base while the board wants to
// post: the post waits, then numbers its message from the header as the
// tosser left it.
TEST_F(ConcurrentPostTest, PostWaitsForAnotherToolsLock) {
  board_.Write("node1/MSGTMP", "text\r\n");
  std::vector<std::string> log;
  MessageAreas areas(config_, [&](const std::string& l) { log.push_back(l); });
  ASSERT_EQ(
      areas.PostMessage("A", "B", "first", 2, 0, board_.path() + "node1/"), 1);

  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = ::open((Base() + ".jhr").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &fl) != 0) ::_exit(2);
    (void)::write(locked[1], "L", 1);
    // Renumbered once the post waits for the lock (asleep between tries).
    const pid_t poster = ::getppid();
    if (!testing::WaitUntil([&] {
          return testing::HasOpen(poster, Base() + ".jhr") &&
                 testing::Sleeping(poster);
        }))
      ::_exit(3);
    const uint8_t base_number[4] = {100, 0, 0, 0};
    if (::pwrite(fd, base_number, 4, 20) != 4) ::_exit(2);
    fl.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &fl);
    ::_exit(0);
  }
  ::close(locked[1]);
  char c = 0;
  ASSERT_EQ(::read(locked[0], &c, 1), 1);
  ::close(locked[0]);
  EXPECT_EQ(
      areas.PostMessage("A", "B", "second", 2, 0, board_.path() + "node1/"),
      101);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(log.empty());

  jam::BaseReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(Base(), error)) << error;
  ASSERT_EQ(reader.size(), 2u);
  jam::Message m;
  ASSERT_EQ(reader.Read(1, m, error), jam::BaseReader::Slot::kMessage) << error;
  EXPECT_EQ(*m.Find(jam::subfield::kSubject), "second");
  EXPECT_EQ(m.header.message_number, 101u);
}

}  // namespace
}  // namespace nuvarion::board
