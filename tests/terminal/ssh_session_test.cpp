// A caller on ssh, served the way the README sets sshd up (ssh_server.h):
// a Match block whose ForceCommand runs the board, the caller's terminal
// given by sshd.
#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/ssh_server.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

TEST(SshSessionTest, ForcedCommandServesACallerThroughTheQuestionnaire) {
  NUVARION_NEED_PROGRAMS("tmux", "ssh", "ssh-keygen");
  REQUIRE_PEER(!FindSystemProgram("sshd").empty(), "sshd not installed");

  TestBoard board;
  const SshServer server(NuvarionBinary() +
                         " run --logon --node auto --board " + board.dir());
  ASSERT_TRUE(server.ok());
  std::string client;
  for (const std::string& word : server.Client())
    client += (client.empty() ? "" : " ") + word;
  {
    const TmuxPane pane(client + "; echo SSH-OVER");
    TakeTheQuestionnaire(pane, "Ssh Caller");
    EXPECT_TRUE(pane.WaitFor("SSH-OVER")) << server.Log();
  }
  ExpectRecordAndReport(board.dir(), "Ssh Caller");
  EXPECT_NE(board.Log().find("board: session of Ssh Caller ended\n"),
            std::string::npos)
      << board.Log();
  // sshd names the caller in SSH_CONNECTION.
  EXPECT_NE(board.Log().find("board: new caller Ssh Caller from 127.0.0.1\n"),
            std::string::npos)
      << board.Log();
}

}  // namespace
}  // namespace nuvarion::testing
