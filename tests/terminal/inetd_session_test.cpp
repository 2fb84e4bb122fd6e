// A telnet caller served by inetd with the README's inetd.conf line, the
// service bound to a free loopback port instead of the telnet port; inetd
// runs in the foreground (-d) on a config file of the test's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/board_fixture.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

TEST(InetdSessionTest, ServiceLineServesATelnetCallerThroughTheQuestionnaire) {
  NUVARION_NEED_PROGRAMS("tmux", "telnet");
  const std::string inetd = FindSystemProgram("inetd");
  REQUIRE_PEER(!inetd.empty(), "inetd not installed");
  const passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);

  TestBoard board;
  TempDir conf;
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  std::ofstream(conf.path() + "inetd.conf")
      << "127.0.0.1:" << port << " stream tcp nowait " << me->pw_name << " "
      << NuvarionBinary()
      << " nuvarion run --telnet --logon --node auto --board " << board.dir()
      << "\n";
  const Daemon server({inetd, "-d", conf.path() + "inetd.conf"},
                      conf.path() + "inetd.log");
  ASSERT_TRUE(server.ListeningOn(port)) << conf.Read("inetd.log");
  {
    const TmuxPane pane("telnet 127.0.0.1 " + std::to_string(port) +
                        "; echo TELNET-OVER");
    TakeTheQuestionnaire(pane, "Inetd Caller");
    EXPECT_TRUE(pane.WaitFor("TELNET-OVER")) << conf.Read("inetd.log");
  }
  ExpectRecordAndReport(board.dir(), "Inetd Caller");
  EXPECT_NE(board.Log().find("board: session of Inetd Caller ended\n"),
            std::string::npos)
      << board.Log();
  // inetd hands over the connection itself: its peer is the caller.
  EXPECT_NE(board.Log().find("board: new caller Inetd Caller from 127.0.0.1\n"),
            std::string::npos)
      << board.Log();
}

}  // namespace
}  // namespace nuvarion::testing
