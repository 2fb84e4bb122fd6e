// Nuvarion as another board's door, on the connections host boards hand
// their doors: a telnet socket named in DOOR32.SYS (the test keeps the
// other end of a socket pair and is the telnet client, written here apart
// from the board's telnet code) and a terminal on standard I/O with
// DOOR.SYS. The report lands in a JAM base outside the board, read back
// with fidonet-jam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/support/pty.h"

namespace nuvarion::testing {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252,
                        kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kEcho = 1, kSga = 3;

// A telnet client of the plainest kind (RFC 854/855): it lets the server
// echo and suppress go-ahead, refuses every other option, and gives the
// data bytes to the screen.
class TelnetClient {
 public:
  explicit TelnetClient(int fd) : fd_(fd) {}

  void Send(const std::string& text) {
    std::string out;
    for (char c : text) {
      out += c;
      if (static_cast<unsigned char>(c) == kIac) out += c;
    }
    ASSERT_EQ(::write(fd_, out.data(), out.size()),
              static_cast<ssize_t>(out.size()));
  }

  // Reads until `text` is on the screen after what was matched before;
  // false when nothing more comes for ten seconds or the line closes.
  bool WaitFor(const std::string& text) {
    for (;;) {
      const size_t at = Plain().find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!ReadSome()) return false;
    }
  }

  // Reads until the server closes the line.
  void ReadToEnd() {
    while (ReadSome()) {
    }
  }

  const std::string& screen() const { return screen_; }
  // The screen without ANSI sequences.
  std::string Plain() const {
    std::string out;
    for (size_t i = 0; i < screen_.size(); ++i) {
      if (screen_[i] != '\x1b') {
        out += screen_[i];
        continue;
      }
      if (i + 1 < screen_.size() && screen_[i + 1] == '[') {
        i += 2;
        while (i < screen_.size() &&
               !(screen_[i] >= 0x40 && screen_[i] <= 0x7E))
          ++i;
      } else {
        ++i;
      }
    }
    return out;
  }

 private:
  bool ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    unsigned char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) Feed(buf[i]);
    return true;
  }

  void Feed(unsigned char b) {
    switch (state_) {
      case kData:
        if (b == kIac) {
          state_ = kCommand;
        } else {
          screen_ += static_cast<char>(b);
        }
        return;
      case kCommand:
        if (b == kIac) {
          screen_ += static_cast<char>(b);
          state_ = kData;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = kOption;
        } else if (b == kSb) {
          state_ = kSub;
        } else {
          state_ = kData;  // NOP, GA and the like
        }
        return;
      case kOption: {
        const bool wanted = b == kEcho || b == kSga;
        unsigned char reply = 0;
        if (verb_ == kWill) reply = wanted ? kDo : kDont;
        if (verb_ == kDo) reply = b == kSga ? kWill : kWont;
        if (reply != 0) {
          const unsigned char out[3] = {kIac, reply, b};
          EXPECT_EQ(::write(fd_, out, 3), 3);
        }
        state_ = kData;
        return;
      }
      case kSub:
        if (b == kIac) state_ = kSubIac;
        return;
      case kSubIac:
        state_ = b == kSe ? kData : kSub;
        return;
    }
  }

  enum { kData, kCommand, kOption, kSub, kSubIac } state_ = kData;
  int fd_;
  unsigned char verb_ = 0;
  std::string screen_;
  size_t seen_ = 0;
};

// The demo board with its sysop reports kept in a JAM base of the host
// board's own, outside the board directory.
class DoorLineTest : public ::testing::Test {
 protected:
  DoorLineTest() {
    std::string ini = board_.files().Read("board.ini");
    const std::string from = "Base = msgbase/sysop";
    ini.replace(ini.find(from), from.size(),
                "Base = " + host_.path() + "msgs/newusers");
    board_.files().Write("board.ini", ini);
    host_.Write("msgs/.keep", "");
  }

  // Starts `nuvarion door -b DIR -d FILE --fast` with `keep_fd` inherited
  // (every other descriptor of the test closed on exec), standard input
  // and output on `stdio_fd` (-1: /dev/null) and standard error in a file.
  pid_t StartDoor(const std::string& drop_file, int keep_fd, int stdio_fd) {
    const std::string bin = NuvarionBinary();
    const std::string err = host_.path() + "door.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (stdio_fd >= 0) {
        ::setsid();
        ::dup2(stdio_fd, 0);
        ::dup2(stdio_fd, 1);
        ::ioctl(0, TIOCSCTTY, 0);
      } else {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
      }
      // However the tests were started: a door never asks ssh's variables.
      for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"})
        ::unsetenv(name);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(e, 2);
      if (keep_fd >= 0) ::fcntl(keep_fd, F_SETFD, 0);
      ::execl(bin.c_str(), bin.c_str(), "door", "-b", board_.dir().c_str(),
              "-d", drop_file.c_str(), "--fast", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The stored record's level, as `nuvarion user show` tells it.
  std::string ShownRecord(const std::string& name) {
    return board_.Nuvarion({"user", "show", "--board", board_.dir(), name}).out;
  }

  // Every message of the host's base, as fidonet-jam reads it.
  std::string HostBase() {
    const std::string script =
        std::string(NUVARION_SOURCE_DIR) + "/tests/interop/read_jam.js";
    const ProcessResult r = RunProcess(
        {"/usr/bin/env", "node", script, host_.path() + "msgs/newusers"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  TestBoard board_;
  TempDir host_;
};

TEST_F(DoorLineTest, Door32SysTelnetSocketRunsTheWholeQuestionnaire) {
  REQUIRE_PEER(OnPath("node"), "node is not installed");
  REQUIRE_PEER(!FidonetJamModule().empty(),
               "fidonet-jam is not installed (npm ci in tests/interop)");
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  // As a host board writes it: comm type 2, the socket's number, the
  // caller's real name and handle, level 10, 30 minutes, ANSI, node 3.
  host_.Write("node3/door32.sys",
              "2\r\n" + std::to_string(sv[1]) +
                  "\r\n115200\r\nSome Host 1.0\r\n7\r\nAnn Caller\r\n"
                  "Annie\r\n10\r\n30\r\n1\r\n3\r\n");
  const pid_t pid = StartDoor(host_.path() + "node3/door32.sys", sv[1], -1);
  ::close(sv[1]);
  TelnetClient caller(sv[0]);

  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.Plain();
  caller.Send("\r\n");
  for (const DemoAnswer& a : kDemoMainAnswers) {
    SCOPED_TRACE(a.prompt);
    ASSERT_TRUE(caller.WaitFor(a.prompt)) << caller.Plain();
    caller.Send(std::string(a.typed) + "\r\n");
  }
  ASSERT_TRUE(caller.WaitFor("[y/N] ")) << caller.Plain();
  caller.Send("n");
  ASSERT_TRUE(caller.WaitFor("Download the rules of this board? [Y/n] "))
      << caller.Plain();
  caller.Send("n");
  ASSERT_TRUE(caller.WaitFor("Download the board information? [Y/n] "))
      << caller.Plain();
  caller.Send("n");
  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.Plain();
  caller.Send("\r\n");
  caller.ReadToEnd();
  ::close(sv[0]);
  EXPECT_EQ(Wait(pid), 0) << host_.Read("door.err");

  // ANSI colours reached the caller; the level raised from the drop file's
  // 10 is stored and shown.
  EXPECT_NE(caller.screen().find("\x1b[0;1;36m"), std::string::npos);
  EXPECT_NE(
      caller.Plain().find("Your security level on this board is now 20.\r\n"),
      std::string::npos)
      << caller.Plain();
  EXPECT_NE(ShownRecord("Annie").find("Level            20\n"),
            std::string::npos)
      << ShownRecord("Annie");
  const std::string log = board_.Log();
  EXPECT_NE(
      log.find(
          "door: DOOR32.SYS caller Annie (real name Ann Caller), level 10, "
          "30 minutes, ANSI terminal, telnet socket " +
          std::to_string(sv[1])),
      std::string::npos)
      << log;

  const std::string base = HostBase();
  EXPECT_NE(base.find("fixed signature=4a414d00 active=1 "), std::string::npos)
      << base;
  EXPECT_NE(base.find("NewUser information about Annie\\n"), std::string::npos)
      << base;
  EXPECT_NE(base.find("Main Street 1"), std::string::npos) << base;
}

TEST_F(DoorLineTest, DoorSysOnStandardIoWithAPlainTerminal) {
  REQUIRE_PEER(OnPath("node"), "node is not installed");
  REQUIRE_PEER(!FidonetJamModule().empty(),
               "fidonet-jam is not installed (npm ci in tests/interop)");
  Pty pty;
  // GAP layout, cut after line 21, LF line ends, NG: no graphics, node 2,
  // a name with code page 437 letters (J\x94rg M\x81ller: Jörg Müller).
  host_.Write(
      "DOOR.SYS",
      "COM0:\n0\n8\n2\n0\nY\nN\nY\nY\nJ\x94rg M\x81ller\nBerlin\n\n\n\n5\n3\n"
      "05/01/26\n1200\n20\nNG\n24\n");
  const pid_t pid = StartDoor(host_.path() + "DOOR.SYS", -1, pty.slave());

  std::string screen = pty.ReadUntil("Press any key to continue...");
  ASSERT_NE(screen.find("Press any key to continue..."), std::string::npos)
      << screen;
  pty.Type("\r");
  for (const DemoAnswer& a : kDemoMainAnswers) {
    SCOPED_TRACE(a.prompt);
    const std::string got = pty.ReadUntil(a.prompt);
    ASSERT_NE(got.find(a.prompt), std::string::npos) << got;
    screen += got;
    pty.Type(std::string(a.typed) + "\r");
  }
  for (const char* question :
       {"[y/N] ", "Download the rules of this board? [Y/n] ",
        "Download the board information? [Y/n] "}) {
    const std::string got = pty.ReadUntil(question);
    ASSERT_NE(got.find(question), std::string::npos) << got;
    screen += got;
    pty.Type("n");
  }
  std::string got = pty.ReadUntil("Press any key to continue...");
  screen += got;
  pty.Type("\r");
  screen += pty.ReadUntil("is now 20.");
  EXPECT_EQ(Wait(pid), 0) << host_.Read("door.err");

  EXPECT_EQ(screen.find('\x1b'), std::string::npos)
      << screen;  // a plain terminal
  EXPECT_NE(screen.find("Your security level on this board is now 20."),
            std::string::npos)
      << screen;
  // The name as code page 437 bytes, as the host's terminal takes them.
  EXPECT_NE(board_.Log().find(
                "door: DOOR.SYS caller J\xC3\xB6rg M\xC3\xBCller, level 5, "
                "20 minutes, plain terminal, standard I/O"),
            std::string::npos)
      << board_.Log();
  EXPECT_NE(
      ShownRecord("J\xC3\xB6rg M\xC3\xBCller").find("Level            20\n"),
      std::string::npos);
  const std::string base = HostBase();
  EXPECT_NE(base.find("NewUser information about J\xC3\xB6rg M\xC3\xBCller\\n"),
            std::string::npos)
      << base;
}

// Only the caller's connection is a DOOR32.SYS line: a listening socket
// would wait for a connection until the idle limit, an unconnected or UDP
// one never carries a caller. Each is refused at once, in one line.
TEST_F(DoorLineTest, Door32SysTakesOnlyAConnectedStreamSocket) {
  const struct {
    const char* name;
    int (*make)();
    const char* says;
  } cases[] = {
      {"listening TCP",
       [] {
         const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in addr{};
         addr.sin_family = AF_INET;
         addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         ::listen(fd, 1);
         return fd;
       },
       "has no caller connected to it (a listening or unconnected socket): "
       "Transport endpoint is not connected"},
      {"unconnected TCP", [] { return ::socket(AF_INET, SOCK_STREAM, 0); },
       "has no caller connected to it (a listening or unconnected socket): "
       "Transport endpoint is not connected"},
      {"UDP", [] { return ::socket(AF_INET, SOCK_DGRAM, 0); },
       "is not a stream socket (a telnet line is one; UDP is not)"},
  };
  // A door that waited would be let go at the idle limit, exit 0.
  std::string ini = board_.files().Read("board.ini");
  ini.insert(ini.find("[Board]\r\n") + 9, "IdleSeconds=3\r\n");
  board_.files().Write("board.ini", ini);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.make();
    ASSERT_GE(fd, 0);
    host_.Write("door32.sys", "2\r\n" + std::to_string(fd) +
                                  "\r\n115200\r\nHost\r\n7\r\nAnn "
                                  "Caller\r\nAnnie\r\n10\r\n30\r\n1\r\n1\r\n");
    const pid_t pid = StartDoor(host_.path() + "door32.sys", fd, -1);
    EXPECT_EQ(Wait(pid), 2);
    ::close(fd);
    EXPECT_EQ(host_.Read("door.err"),
              "nuvarion door: DOOR32.SYS line 2 (socket handle): descriptor " +
                  std::to_string(fd) + " " + c.says + "\n");
  }
  EXPECT_NE(board_.Nuvarion({"user", "show", "--board", board_.dir(), "Annie"})
                .exit_code,
            0);
}

// A door's caller on a terminal, with no ssh in sight: Ctrl-C, the usual
// BBS abort key, is a key like any other, and the questionnaire goes on.
TEST_F(DoorLineTest, CtrlCIsTheCallersKeyInADoor) {
  Pty pty;
  host_.Write("DOOR.SYS",
              "COM0:\n0\n8\n2\n0\nY\nN\nY\nY\nAnn Caller\nBerlin\n\n\n\n5\n3\n"
              "05/01/26\n1200\n20\nNG\n24\n");
  const pid_t pid = StartDoor(host_.path() + "DOOR.SYS", -1, pty.slave());
  std::string screen = pty.ReadUntil("Press any key to continue...");
  ASSERT_NE(screen.find("Press any key to continue..."), std::string::npos)
      << screen;
  pty.Type("\r");
  bool first = true;
  for (const DemoAnswer& a : kDemoMainAnswers) {
    SCOPED_TRACE(a.prompt);
    const std::string got = pty.ReadUntil(a.prompt);
    ASSERT_NE(got.find(a.prompt), std::string::npos) << got << board_.Log();
    if (first) pty.Type("\x03");  // before the first answer
    first = false;
    pty.Type(std::string(a.typed) + "\r");
  }
  for (const char* question :
       {"[y/N] ", "Download the rules of this board? [Y/n] ",
        "Download the board information? [Y/n] "}) {
    const std::string got = pty.ReadUntil(question);
    ASSERT_NE(got.find(question), std::string::npos) << got;
    pty.Type("n");
  }
  pty.ReadUntil("Press any key to continue...");
  pty.Type("\r");
  pty.ReadUntil("is now 20.");
  EXPECT_EQ(Wait(pid), 0) << host_.Read("door.err");
  EXPECT_EQ(board_.Log().find("interrupted"), std::string::npos)
      << board_.Log();
  EXPECT_NE(board_.Log().find("questionnaire ended for Ann Caller"),
            std::string::npos)
      << board_.Log();
}

}  // namespace
}  // namespace nuvarion::testing
