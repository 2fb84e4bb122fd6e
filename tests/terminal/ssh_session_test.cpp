// A caller on ssh, served the way the README sets sshd up: a Match block
// whose ForceCommand runs the board, the caller's terminal given by sshd.
// sshd runs in the foreground on a free loopback port with a host key, a
// caller's key and a config of the test's own; nothing of the machine's
// ssh setup is used.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

TEST(SshSessionTest, ForcedCommandServesACallerThroughTheQuestionnaire) {
  NUVARION_NEED_PROGRAMS("tmux", "ssh", "ssh-keygen");
  const std::string sshd = FindSystemProgram("sshd");
  REQUIRE_PEER(!sshd.empty(), "sshd not installed");
  const passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);
  const std::string user = me->pw_name;

  TestBoard board;
  TempDir ssh;
  const std::string dir = ssh.path();
  for (const char* key : {"host_key", "caller_key"}) {
    const ProcessResult made = RunProcess(
        {FindProgram("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-f", dir + key}, "");
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  ssh.Write("authorized_keys", ssh.Read("caller_key.pub"));
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  // Tests run as root, hence the root login by key; the Match block is the
  // README's, for the account the test runs under.
  std::ofstream(dir + "sshd_config")
      << "Port " << port << "\n"
      << "ListenAddress 127.0.0.1\n"
      << "HostKey " << dir << "host_key\n"
      << "PidFile " << dir << "sshd.pid\n"
      << "AuthorizedKeysFile " << dir << "authorized_keys\n"
      << "UsePAM no\n"
      << "StrictModes no\n"
      << "PermitRootLogin prohibit-password\n"
      << "\n"
      << "Match User " << user << "\n"
      << "    ForceCommand " << NuvarionBinary()
      << " run --logon --node auto --board " << board.dir() << "\n"
      << "    PermitTTY yes\n"
      << "    AllowTcpForwarding no\n"
      << "    X11Forwarding no\n"
      << "    AllowAgentForwarding no\n"
      << "    PermitTunnel no\n";
  // sshd's privilege separation directory; a Debian boot makes it.
  ::mkdir("/run/sshd", 0755);

  const Daemon server({sshd, "-D", "-e", "-f", dir + "sshd_config"}, dir + "sshd.log");
  ASSERT_TRUE(server.ListeningOn(port)) << ssh.Read("sshd.log");
  {
    const TmuxPane pane("ssh -tt -i " + dir + "caller_key -p " + std::to_string(port) +
                        " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null " +
                        user + "@127.0.0.1; echo SSH-OVER");
    TakeTheQuestionnaire(pane, "Ssh Caller");
    EXPECT_TRUE(pane.WaitFor("SSH-OVER")) << ssh.Read("sshd.log");
  }
  ExpectRecordAndReport(board.dir(), "Ssh Caller");
  EXPECT_NE(board.Log().find("board: session of Ssh Caller ended\n"), std::string::npos)
      << board.Log();
  // sshd names the caller in SSH_CONNECTION.
  EXPECT_NE(board.Log().find("board: new caller Ssh Caller from 127.0.0.1\n"),
            std::string::npos)
      << board.Log();
}

}  // namespace
}  // namespace nuvarion::testing
