// Menu functions 15 (screens) and 60 (companion modules).
#include "board/menus/menu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "tests/support/fake_caller.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;
using nuvarion::testing::Visible;

using FakeIo = nuvarion::testing::FakeCallerLine;

class MenuTest : public ::testing::Test {
 protected:
  explicit MenuTest(bool interactive = false) : io(interactive) {
    config.dir = board.path();
    config.text_dir = board.path() + "text/";
    config.pex_dir = board.path() + "pex";
    ::mkdir(config.text_dir.c_str(), 0755);
    ::mkdir(config.pex_dir.c_str(), 0755);
  }
  MenuContext Context() {
    return MenuContext{
        config, io, [this](const std::string& line) { logs.push_back(line); }};
  }
  // A shell-script module that records its arguments and standard streams.
  void WriteModule(const std::string& relative, const std::string& body = "",
                   mode_t mode = 0755) {
    const std::string script =
        "#!/bin/sh\n"
        "out=" +
        board.path() +
        "marker\n"
        "printf '%s|' \"$0\" \"$@\" > \"$out\"\n"
        "echo >> \"$out\"\n"
        "s=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
        "echo \"$s\" >> \"$out\"\n" +
        body;
    board.Write(relative, script);
    ASSERT_EQ(::chmod((board.path() + relative).c_str(), mode), 0);
  }
  std::vector<std::string> MarkerLines() const {
    std::vector<std::string> lines;
    std::string all = board.Read("marker"), line;
    for (char c : all) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }

  TempDir board;
  BoardConfig config;
  FakeIo io;
  std::vector<std::string> logs;
};

// --- Screens ---------------------------------------------------------------

TEST_F(MenuTest, ScreenIsFoundByNameOrExtensionInAnyLetterCaseAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string shown;
  };
  const std::string art = "\x1B[1;33mHello\xB0\xB1\r\n";
  const std::string sauce =
      std::string("\x1A") + "SAUCE00Title of the art" + std::string(20, '\0');
  const Case cases[] = {
      {"NUVSTART", {{"nuvstart.ans", art + sauce}}, art},
      {"nuvstart", {{"NUVSTART.ANS", art}}, art},
      {"WELCOME", {{"WELCOME", "plain"}, {"WELCOME.ANS", "ansi"}}, "plain"},
      {"BYE", {{"BYE.ANS", "ansi"}, {"BYE.AVT", "avatar"}}, "ansi"},
      {"BYE", {{"BYE.ASC", "ascii"}, {"BYE.AVT", "avatar"}}, "avatar"},
      {"BYE", {{"bye.asc", "ascii"}}, "ascii"},
      {"EMPTYART", {{"EMPTYART.ANS", sauce}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    config.text_dir = dir.path();
    for (const auto& [file, bytes] : c.files) dir.Write(file, bytes);
    io.screens.clear();
    MenuContext ctx = Context();
    MenuShowScreen(ctx, c.name);
    ASSERT_EQ(io.screens.size(), 1u);
    EXPECT_EQ(io.screens[0], c.shown) << Visible(io.screens[0]);
    EXPECT_TRUE(logs.empty());
  }
}

TEST_F(MenuTest, ScreenThatCannotBeFoundIsLogged) {
  board.Write("text/NUVEND.TXT", "other extension");
  board.Write("text/NUVEND.ANS/inside", "a directory, not a screen");
  MenuContext ctx = Context();
  MenuShowScreen(ctx, "NUVEND");
  EXPECT_TRUE(io.screens.empty());
  EXPECT_EQ(logs, std::vector<std::string>{
                      "Screen NUVEND not found in " + config.text_dir +
                      " (tried the name, .ANS, .AVT and .ASC)"});
}

// A screen name from an INI file may not reach outside the text directory.
TEST_F(MenuTest, ScreenNamesWithPathsAreRefused) {
  board.Write("SECRET.ANS", "outside the text directory");
  board.Write("text/sub/INNER.ANS", "below the text directory");
  const std::vector<std::string> names = {"../SECRET",
                                          "..",
                                          "sub/INNER",
                                          "sub\\INNER",
                                          "..\\SECRET",
                                          board.path() + "SECRET",
                                          std::string("SEC\0RET", 7),
                                          ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(Visible(name));
    logs.clear();
    MenuContext ctx = Context();
    MenuShowScreen(ctx, name);
    EXPECT_TRUE(io.screens.empty());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "Screen \"" + name +
                           "\" refused: a screen name may not hold a path");
  }
}

// --- Companion modules -----------------------------------------------------

TEST_F(MenuTest, ModuleIsFoundByBareNameOrPathAndGetsItsArguments) {
  struct Case {
    std::string file;  // below the board directory
    std::string parameter;
    std::string argv;  // as the module saw it
  };
  const Case cases[] = {
      {"pex/kalmir.pex", "KALMIR /A", board.path() + "pex/kalmir.pex|/A|"},
      {"pex/TOOL", "tool", board.path() + "pex/TOOL|"},
      {"pex/multi.pex", "  MULTI   /A\t/B x  ",
       board.path() + "pex/multi.pex|/A|/B|x|"},
      {"pex/dialchek.pex", board.path() + "pex\\DIALCHEK.PEX",
       board.path() + "pex/dialchek.pex|"},
      {"other/place/mod", board.path() + "OTHER/place/MOD -q",
       board.path() + "other/place/mod|-q|"},
      // Blanks in the path: the longest leading words that name a file.
      {"my pex/dial chek.pex", board.path() + "my pex\\DIAL CHEK.PEX",
       board.path() + "my pex/dial chek.pex|"},
      {"my pex/a b", board.path() + "my pex/a b -x  y",
       board.path() + "my pex/a b|-x|y|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    ::unlink((board.path() + "marker").c_str());
    WriteModule(c.file);
    MenuContext ctx = Context();
    MenuRunModule(ctx, c.parameter);
    // The call returns only when the module is done.
    std::vector<std::string> lines = MarkerLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], c.argv);
    EXPECT_TRUE(logs.empty()) << logs[0];
    ::unlink((board.path() + c.file).c_str());
  }
}

// While the module runs the user base holds the record as the board has it;
// what the module stores there is the board's record afterwards. The
// module here stands still while the test changes the stored record
// through the user base, as a module of the board's own would.
TEST_F(MenuTest, RecordIsSavedBeforeTheModuleAndReadBackAfter) {
  UserBase users(board.path());
  host::UserRecord user;
  user.SetName("Ann Caller");
  user.SetLevel(10);
  std::string error;
  ASSERT_TRUE(users.Save(user, error)) << error;
  // Answered just now, in the board's copy only.
  user.SetText(host::UserRecord::kVoicePhoneOffset,
               host::UserRecord::kPhoneWidth, "555 0100");
  const std::string ready = board.path() + "ready", go = board.path() + "go";
  ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  WriteModule("pex/KALMIR", "echo > " + ready + "\nread x < " + go + "\n");
  host::UserRecord seen;
  std::thread module_side([&] {
    std::ifstream(ready).get();
    std::string e;
    users.Find("Ann Caller", seen, e);
    host::UserRecord changed = seen;
    changed.SetLevel(20);
    users.Save(changed, e);
    std::ofstream(go) << "\n";
  });
  MenuContext ctx = Context();
  ctx.caller = ModuleCaller{&user, &users, 3, board.path()};
  MenuRunModule(ctx, "KALMIR /A");
  module_side.join();
  EXPECT_EQ(seen.Text(host::UserRecord::kVoicePhoneOffset,
                      host::UserRecord::kPhoneWidth),
            "555 0100");
  EXPECT_EQ(user.Level(), 20);
  EXPECT_EQ(user.Text(host::UserRecord::kVoicePhoneOffset,
                      host::UserRecord::kPhoneWidth),
            "555 0100");
  EXPECT_TRUE(logs.empty()) << logs[0];
}

// The drop files name the caller by the row's own number: with the first
// caller removed, the third is still number 3 (its place among the records
// left would be 2), and the number comes from one lookup by name.
TEST_F(MenuTest, DropFilesCarryTheRowNumberThatOutlivesRemovals) {
  UserBase users(board.path());
  std::string error;
  host::UserRecord user;
  for (const char* name : {"Ann First", "Bob Second", "Cy Third"}) {
    user.SetName(name);
    ASSERT_TRUE(users.Save(user, error)) << error;
  }
  host::UserRecord removed;
  std::string reason;
  ASSERT_EQ(users.Remove("Ann First", nullptr, removed, reason),
            ChangeOutcome::kDone)
      << reason;
  // Line 5 of DOOR32.SYS and line 26 of DOOR.SYS: the record number.
  WriteModule("pex/PROBE", "sed -n 5p " + board.path() +
                               "DOOR32.SYS >> \"$out\"\n"
                               "sed -n 26p " +
                               board.path() + "DOOR.SYS >> \"$out\"\n");
  MenuContext ctx = Context();
  ctx.caller = ModuleCaller{&user, &users, 1, board.path()};
  MenuRunModule(ctx, "PROBE");
  const std::vector<std::string> lines = MarkerLines();
  ASSERT_EQ(lines.size(), 6u);  // after the arguments and three streams
  EXPECT_EQ(lines[4], "3\r");
  EXPECT_EQ(lines[5], "3\r");
}

TEST_F(MenuTest, WithoutATerminalTheModuleGetsNullStreamsAndNoBoardFiles) {
  // A file the board has open, inherited across fork unless closed.
  const int board_fd =
      ::open((board.path() + "board-file").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(board_fd, 0);
  WriteModule("pex/PROBE", "[ -e /proc/$$/fd/" + std::to_string(board_fd) +
                               " ] && echo leaked >> \"$out\"\n");
  MenuContext ctx = Context();
  MenuRunModule(ctx, "PROBE");
  ::close(board_fd);
  EXPECT_EQ(MarkerLines(),
            (std::vector<std::string>{board.path() + "pex/PROBE|", "/dev/null",
                                      "/dev/null", "/dev/null"}));
  EXPECT_TRUE(io.events.empty()) << "no terminal to hand over";
}

class InteractiveMenuTest : public MenuTest {
 protected:
  InteractiveMenuTest() : MenuTest(true) {}
};

TEST_F(InteractiveMenuTest, TerminalIsHandedOverForTheModuleAndTakenBack) {
  WriteModule("pex/KALMIR.PEX");
  bool ran_before_suspend = true, ran_before_resume = false;
  io.on_suspend = [&] { ran_before_suspend = board.Exists("marker"); };
  io.on_resume = [&] { ran_before_resume = board.Exists("marker"); };
  MenuContext ctx = Context();
  MenuRunModule(ctx, "KALMIR /A");
  EXPECT_EQ(io.events, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_FALSE(ran_before_suspend);
  EXPECT_TRUE(ran_before_resume);
  // The module's standard streams are the board's own.
  std::vector<std::string> lines = MarkerLines();
  ASSERT_EQ(lines.size(), 4u);
  char own[4096] = {};
  ASSERT_GT(::readlink("/proc/self/fd/1", own, sizeof own - 1), 0);
  EXPECT_EQ(lines[2], own);
}

// What the board ignores or blocks while it runs (its line may be gone, a
// pause may be timed) is not the module's: the module starts with every
// signal at its default and none blocked.
TEST_F(MenuTest, ModuleStartsWithDefaultSignalsNoneIgnoredOrBlocked) {
  struct sigaction ignore {
  }, catch_it{}, old_pipe{}, old_hup{}, old_term{};
  ignore.sa_handler = SIG_IGN;
  catch_it.sa_handler = [](int) {};
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  ::sigaction(SIGHUP, &ignore, &old_hup);
  ::sigaction(SIGTERM, &catch_it, &old_term);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGALRM);
  sigaddset(&block, SIGCHLD);
  sigaddset(&block, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &block, &old_mask);
  // Signal 33 is one the C library keeps for itself and will not set; a
  // board started by a program that ignored it passes that on.
  struct KernelAction {
    void* handler;
    unsigned long flags;
    void* restorer;
    uint64_t mask;
  } kernel_ignore{reinterpret_cast<void*>(SIG_IGN), 0, nullptr, 0}, old_33{};
  ASSERT_EQ(::syscall(SYS_rt_sigaction, 33, &kernel_ignore, &old_33,
                      sizeof old_33.mask),
            0);

  // Read by the shell itself (no child of its own), so what it reports is
  // what it was started with.
  WriteModule(
      "pex/SIGNALS",
      "while read -r line; do\n"
      "  case $line in SigBlk:*|SigIgn:*) echo \"$line\" >> \"$out\";; esac\n"
      "done < /proc/self/status\n");
  MenuContext ctx = Context();
  MenuRunModule(ctx, "SIGNALS");

  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
  ::syscall(SYS_rt_sigaction, 33, &old_33, nullptr, sizeof old_33.mask);
  const std::vector<std::string> lines = MarkerLines();
  ASSERT_EQ(lines.size(), 6u) << board.Read("marker");
  EXPECT_EQ(lines[4], "SigBlk:\t0000000000000000");
  EXPECT_EQ(lines[5], "SigIgn:\t0000000000000000");
  EXPECT_TRUE(logs.empty());
}

TEST_F(MenuTest, ModuleThatCannotRunIsLoggedAndTheCallReturns) {
  WriteModule("pex/NOEXEC.PEX", "", 0644);
  board.Write("pex/GARBAGE.PEX", std::string("\x7F"
                                             "ELF not really",
                                             15));
  ::chmod((board.path() + "pex/GARBAGE.PEX").c_str(), 0755);
  WriteModule("pex/FAILS", "exit 3\n");
  board.Write("pex/DIRMOD.PEX/inside", "");
  struct Case {
    std::string parameter, log;
    bool ran;
  };
  const std::string pex = board.path() + "pex";
  const Case cases[] = {
      {"MISSING /A", "Module MISSING not found (PEX directory " + pex + ")",
       false},
      {"DIRMOD", "Module DIRMOD not found (PEX directory " + pex + ")", false},
      {board.path() + "nowhere/MOD",
       "Module " + board.path() + "nowhere/MOD not found (PEX directory " +
           pex + ")",
       false},
      {"   ", "Run module: no module named", false},
      {"NOEXEC", "Module " + pex + "/NOEXEC.PEX is not executable", false},
      {"GARBAGE",
       "Module " + pex + "/GARBAGE.PEX cannot be run: Exec format error",
       false},
      {"FAILS", "Module " + pex + "/FAILS ended with code 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    ::unlink((board.path() + "marker").c_str());
    logs.clear();
    MenuContext ctx = Context();
    MenuRunModule(ctx, c.parameter);
    EXPECT_EQ(logs, std::vector<std::string>{c.log});
    EXPECT_EQ(board.Exists("marker"), c.ran);
  }
}

}  // namespace
}  // namespace nuvarion::board
