// A board on a read-only mount (a backup, a snapshot, a rescue system) can
// still be read: `user list` and `user show` open the user base read-only
// and write nothing. The mount is a read-only bind mount of the board onto
// itself, in a mount namespace of its own (unshare -m), so nothing outside
// the test sees it; root's permission bits would not stop a write.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

// Runs `commands` (sh) with the board mounted read-only over itself.
ProcessResult OnReadOnlyMount(const TestBoard& board,
                              const std::string& commands) {
  const std::string dir = board.dir();
  return RunProcess({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                     "mount --bind '" + dir + "' '" + dir +
                         "' && mount -o remount,ro,bind '" + dir + "' '" + dir +
                         "' && " + commands},
                    "");
}

TEST(ReadOnlyBoard, UserListAndShowReadItAndWriteNothing) {
  TestBoard board;
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code, 0);
  const ProcessResult probe =
      OnReadOnlyMount(board, "! touch '" + board.dir() + "probe' 2>/dev/null");
  REQUIRE_PEER(probe.exit_code == 0,
               "no read-only bind mount here (unshare -m, mount -o "
               "remount,ro,bind): " +
                   probe.err);
  const std::string before = board.files().Read("users.db");
  const std::string bin = NuvarionBinary();
  const ProcessResult list = OnReadOnlyMount(
      board, "'" + bin + "' user list --board '" + board.dir() + "'");
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("Ann Caller"), std::string::npos) << list.out;
  EXPECT_EQ(list.err, "");
  const ProcessResult show =
      OnReadOnlyMount(board, "'" + bin + "' user show --board '" + board.dir() +
                                 "' 'ann caller'");
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("Name             Ann Caller\n"), std::string::npos)
      << show.out;
  // A name that is not there is told as such, not as a base that failed.
  const ProcessResult none = OnReadOnlyMount(
      board, "'" + bin + "' user show --board '" + board.dir() + "' Nobody");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "nuvarion user: no user named Nobody\n");
  EXPECT_EQ(board.files().Read("users.db"), before);
  EXPECT_FALSE(board.files().Exists("users.db-wal"));
  EXPECT_FALSE(board.files().Exists("users.db-shm"));
}

}  // namespace
}  // namespace nuvarion::testing
