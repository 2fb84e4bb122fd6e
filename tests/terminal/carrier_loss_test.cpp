// A caller whose line drops, or who is there only by the telnet client's own
// chatter, is noticed at once: served by socat with a telnet client of the
// test's own (telnet_caller.py, written apart from the board), and on a
// real terminal (tmux) that goes away.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/reliability/reliability_support.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/support/process_watch.h"
#include "tests/terminal/served_caller.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kCaller =
    std::string(NUVARION_SOURCE_DIR) + "/tests/terminal/telnet_caller.py";

void SetIdleSeconds(const TestBoard& board, int seconds) {
  std::string ini = board.files().Read("board.ini");
  const size_t at = ini.find("IdleSeconds = 300");
  ASSERT_NE(at, std::string::npos) << ini;
  ini.replace(at, 17, "IdleSeconds = " + std::to_string(seconds));
  board.files().Write("board.ini", ini);
}

// socat serving one telnet caller with `nuvarion ARGS`. socat itself ends
// the board 10 s after the connection closes (-t 10): long enough that
// whatever happens sooner is the board's own doing.
std::vector<std::string> SocatServing(int port, const std::string& args) {
  return {FindProgram("socat"), "-t", "10",
          "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
          "EXEC:" + NuvarionBinary() + " " + args};
}

// The processes of group `pgid` that are still alive (zombies waiting for a
// parent that is gone do not count).
std::vector<int> LiveMembers(int pgid) {
  std::vector<int> live;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return live;
  while (dirent* e = ::readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // A process may end while it is read: plain read(2), nothing thrown.
    const int fd =
        ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
    if (fd < 0) continue;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) continue;
    const std::string text(buf, static_cast<size_t>(n));
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, group = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d %d", &state, &ppid,
                    &group) == 3 &&
        group == pgid && state != 'Z')
      live.push_back(pid);
  }
  ::closedir(proc);
  return live;
}

// Waits up to `limit` for `done`; true when it came.
template <typename Done>
bool WaitUntil(std::chrono::milliseconds limit, Done done) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int ReadPid(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  in >> pid;
  return pid;
}

// (a) Telnet commands are the client's software speaking, not the caller:
// they do not keep an idle caller on line.
TEST(CarrierLoss, TelnetCommandsDoNotHoldOffTheIdleLimit) {
  NUVARION_NEED_PROGRAMS("socat", "python3");
  for (const char* commands : {"nop", "mixed"}) {
    SCOPED_TRACE(commands);
    TestBoard board;
    SetIdleSeconds(board, 2);
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const Daemon server(
        SocatServing(port,
                     "run --telnet --user Eve --node 1 --board " + board.dir()),
        board.dir() + "socat.log");
    ASSERT_TRUE(server.ListeningOn(port));
    ProcessResult caller =
        RunProcess({FindProgram("python3"), kCaller, std::to_string(port),
                    "commands", commands},
                   "");
    ASSERT_EQ(caller.exit_code, 0) << caller.err;
    // The client sends a command every 200 ms for up to 60 s: the board
    // closing the line within a few seconds is the idle limit at work.
    const double seconds = std::atof(caller.out.c_str());
    EXPECT_GE(seconds, 1.9) << caller.out;
    EXPECT_LT(seconds, 8.0) << caller.out;
    ASSERT_TRUE(WaitUntil(std::chrono::seconds(5), [&] {
      return board.Log().find("board: session of Eve ended") !=
             std::string::npos;
    })) << board.Log();
    EXPECT_NE(
        board.Log().find("board: inactivity limit reached (2 seconds without "
                         "input); module ended as on a lost carrier\n"),
        std::string::npos)
        << board.Log();
  }
}

// The peak resident memory of `pid` in kB (VmHWM of /proc/PID/status); 0
// once it is gone.
long PeakKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// (a2) A client that never answers the code page probe, then floods cursor
// reports while the question waits: the board keeps none of them beyond the
// two it needs, and reports are no keys, so the idle limit lets it go.
TEST(CarrierLoss, ACursorReportFloodHoldsNoMemoryAndNoLine) {
  NUVARION_NEED_PROGRAMS("socat", "python3");
  TestBoard board;
  SetIdleSeconds(board, 3);
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const Daemon server(
      SocatServing(port,
                   "run --telnet --user Eve --node 1 --board " + board.dir()),
      board.dir() + "socat.log");
  ASSERT_TRUE(server.ListeningOn(port));
  std::atomic<bool> done{false};
  ProcessResult caller;
  std::thread flood([&] {
    caller = RunProcess({FindProgram("python3"), kCaller, "--cursor", "none",
                         std::to_string(port), "flood", "Type 1 or 2: ", "20"},
                        "");
    done = true;
  });
  long peak = 0;
  pid_t nuvarion = 0;
  while (!done) {
    if (nuvarion == 0) nuvarion = DescendantNamed(server.pid(), "nuvarion");
    if (nuvarion != 0) peak = std::max(peak, PeakKilobytes(nuvarion));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  flood.join();
  ASSERT_EQ(caller.exit_code, 0) << caller.err;
  EXPECT_NE(nuvarion, 0);
  EXPECT_GT(peak, 0);
  RecordProperty("peak_kB", static_cast<int>(peak));
#if !defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer the figure says nothing: its shadow memory
  // and the quarantine of freed blocks alone are hundreds of MB.
  EXPECT_LT(peak, 10 * 1024) << "kB at the peak";
#endif
  // Let go at the idle limit, counted from the question: well before the
  // client's 20 s.
  EXPECT_NE(caller.out.find(" closed"), std::string::npos) << caller.out;
  EXPECT_LT(std::atof(caller.out.c_str()), 8.0) << caller.out;
  ASSERT_TRUE(WaitUntil(std::chrono::seconds(5), [&] {
    return board.Log().find("board: session of Eve ended") != std::string::npos;
  })) << board.Log();
  EXPECT_NE(board.Log().find("board: inactivity limit reached (3 seconds"),
            std::string::npos)
      << board.Log();
}

// (b) A program that goes on running after the caller has gone: the board
// ends its whole process group at once and the run as on a lost carrier.
struct ProgramCase {
  const char* what;
  const char* script;    // the program's body; it notes its pid in $STARTED
  bool sz;               // a fake sz on PATH, reached by a download offer
  const char* log_says;  // the line that the program was stopped
};

const ProgramCase kPrograms[] = {
    {"a companion module that sleeps", "sleep 60", false,
     "/pex/DIALCHEK.PEX stopped: caller hung up"},
    {"a companion module that ignores SIGHUP", "trap '' HUP\nsleep 60", false,
     "/pex/DIALCHEK.PEX stopped: caller hung up"},
    {"sz that sleeps", "sleep 60", true,
     "Download: sending ../text/RULES.TXT stopped: caller hung up"},
};

// Lays out the program of `c` in `board`; returns the PATH the board runs
// with and the file the program notes its pid in.
std::string SetUpProgram(const TestBoard& board, const ProgramCase& c,
                         std::string& started) {
  started = board.dir() + "started";
  // Renamed into place: whoever sees the file there (the telnet caller
  // hangs up as soon as it does) finds the pid in it.
  const std::string body = "echo $$ > " + started + ".new && mv " + started +
                           ".new " + started + "\n" + c.script;
  std::string path = ::getenv("PATH");
  if (c.sz) {
    board.files().Write("fakebin/sz", "#!/bin/sh\n" + body + "\n");
    ::chmod((board.dir() + "fakebin/sz").c_str(), 0755);
    path = board.dir() + "fakebin:" + path;
  } else {
    WriteModule(board, "DIALCHEK.PEX", body);
  }
  return path;
}

// What the caller types: the main answers, no to the follow-up set, then
// yes to the first download (sz) or no to both (on to DIALCHEK).
std::vector<std::string> Typed(const ProgramCase& c) {
  std::vector<std::string> lines;
  for (const DemoAnswer& a : kDemoMainAnswers) lines.push_back(a.typed);
  lines.push_back("n");
  if (c.sz) {
    lines.push_back("y");
  } else {
    lines.push_back("n");
    lines.push_back("n");
  }
  return lines;
}

// After the hang-up: the program's group is gone within a second or two,
// the log says why, the run was settled as for any lost carrier and no
// welcome was posted to the caller who left.
void ExpectEndedAsOnALostCarrier(const TestBoard& board, const ProgramCase& c,
                                 int pgid, Clock::time_point hung_up) {
  EXPECT_TRUE(WaitUntil(std::chrono::milliseconds(2500),
                        [&] { return LiveMembers(pgid).empty(); }))
      << LiveMembers(pgid).size() << " of the program's group still alive";
  const auto gone_after = Clock::now() - hung_up;
  EXPECT_LT(gone_after, std::chrono::milliseconds(2500));
  ASSERT_TRUE(WaitUntil(std::chrono::seconds(5), [&] {
    return board.Log().find("board: session of Eve ended") != std::string::npos;
  })) << board.Log();
  const std::string log = board.Log();
  EXPECT_NE(log.find(c.log_says), std::string::npos) << log;
  // On a terminal the hang-up may come as the line's end or as the
  // kernel's SIGHUP to the board ("caller hung up (SIGHUP)"): both are the
  // caller hanging up.
  EXPECT_NE(log.find("board: caller hung up"), std::string::npos) << log;
  EXPECT_NE(log.find("; module ended as on a lost carrier\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("board: session of Eve ended (caller hung up"),
            std::string::npos)
      << log;
  // The report reached the sysop before; the welcome never went out.
  const ProcessResult reports =
      board.Nuvarion({"msg", "list", "--board", board.dir(), "1"});
  EXPECT_NE(reports.out.find("Alex Sysop            New User (Eve)\n"),
            std::string::npos)
      << reports.out;
  const ProcessResult welcome =
      board.Nuvarion({"msg", "list", "--board", board.dir(), "2"});
  EXPECT_EQ(welcome.out, "Area 2: Welcome (local)\nNo messages yet.\n");
  EXPECT_NE(UserShow(board, "Eve").find("Level            10\n"),
            std::string::npos);
  EXPECT_FALSE(board.files().Exists("userdoes.1"));
  EXPECT_FALSE(board.files().Exists("node1/NUVARION.TMP"));
}

TEST(CarrierLoss, HangUpDuringAProgramOnTelnetEndsItsGroup) {
  NUVARION_NEED_PROGRAMS("socat", "python3");
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    std::string started;
    const std::string path = SetUpProgram(board, c, started);
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    std::vector<std::string> argv = SocatServing(
        port, "run --telnet --user Eve --node 1 --board " + board.dir());
    argv.insert(argv.begin(), {"/usr/bin/env", "PATH=" + path});
    const Daemon server(argv, board.dir() + "socat.log");
    ASSERT_TRUE(server.ListeningOn(port));
    std::string typed;
    for (const std::string& line : Typed(c)) typed += line + "\n";
    ProcessResult caller =
        RunProcess({FindProgram("python3"), kCaller, std::to_string(port),
                    "hangup", typed, started},
                   "");
    const auto hung_up = Clock::now();
    ASSERT_EQ(caller.out, "hung up\n") << caller.err << board.Log();
    const int pgid = ReadPid(started);
    ASSERT_GT(pgid, 0);
    ExpectEndedAsOnALostCarrier(board, c, pgid, hung_up);
  }
}

TEST(CarrierLoss, HangUpDuringAProgramOnATerminalEndsItsGroup) {
  NUVARION_NEED_PROGRAMS("tmux");
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    std::string started;
    const std::string path = SetUpProgram(board, c, started);
    Clock::time_point hung_up;
    {
      const TmuxPane pane("PATH='" + path + "' '" + NuvarionBinary() +
                          "' run --board '" + board.dir() +
                          "' --user Eve --node 1");
      PassScreen(pane, "Welcome, new caller!");
      ASSERT_TRUE(pane.WaitFor("Your real name : "));
      for (const std::string& line : Typed(c)) {
        pane.Type(line);
        if (line != "y" && line != "n") pane.Keys({"Enter"});
      }
      ASSERT_TRUE(WaitUntil(std::chrono::seconds(10),
                            [&] { return ReadPid(started) > 0; }))
          << pane.Capture() << board.Log();
      hung_up = Clock::now();
    }  // the terminal goes: tmux's server ends, the line hangs up
    const int pgid = ReadPid(started);
    ExpectEndedAsOnALostCarrier(board, c, pgid, hung_up);
  }
}

}  // namespace
}  // namespace nuvarion::testing
