// The board's INI reader, user base, system log and line input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/board_config.h"
#include "board/cp437.h"
#include "board/ini_file.h"
#include "board/line_io.h"
#include "board/system_log.h"
#include "board/user_base.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

TEST(IniFile, SyntaxAndLookup) {
  IniFile ini = IniFile::Parse(
      "; comment\r\n"
      "  MSGAREA =  3  \r\n"
      "[Section]\r\n"
      "msgarea=lower case is another key\r\n"
      "MSGAREA=second occurrence loses\r\n"
      "EMPTY=\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "VALUE=a=b ; not a comment\r\n"
      "\x1A" "AFTER=ctrl-z\r\n");
  struct Case { const char* key; const char* value; } cases[] = {
      {"MSGAREA", "3"}, {"msgarea", "lower case is another key"}, {"EMPTY", ""},
      {"VALUE", "a=b ; not a comment"}, {"AFTER", nullptr}, {"Msgarea", nullptr},
      {"no equals sign", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string* v = ini.Find(c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(v, nullptr) << c.key;
    } else {
      ASSERT_NE(v, nullptr) << c.key;
      EXPECT_EQ(*v, c.value);
    }
  }
  ASSERT_NE(ini.Find("Section", "EMPTY"), nullptr);
  EXPECT_EQ(ini.Find("Section", "MSGAREA")->c_str(), std::string("second occurrence loses"));
}

TEST(BoardConfig, AreasAndErrors) {
  TempDir dir;
  dir.Write("board.ini",
            "[Board]\nSysopName=Sam\nNodes=3\n[Area 2]\nName=Net\nKind=NET\nBase=mb/net\n");
  BoardConfig cfg;
  std::string error;
  ASSERT_TRUE(LoadBoardConfig(dir.path(), cfg, error)) << error;
  EXPECT_EQ(cfg.sysop_name, "Sam");
  EXPECT_EQ(cfg.nodes, 3);
  ASSERT_NE(cfg.FindArea(2), nullptr);
  EXPECT_EQ(cfg.FindArea(2)->kind, AreaKind::kNet);
  EXPECT_EQ(cfg.FindArea(2)->base, dir.path() + "mb/net");
  EXPECT_EQ(cfg.FindArea(1), nullptr);

  struct Bad { const char* ini; const char* says; } bad[] = {
      {"[Board]\nNodes=0\n", "Nodes"},
      {"[Area 1]\nKind=remote\nBase=x\n", "Kind"},
      {"[Area 1]\nKind=local\n", "no Base"},
      {"[Area x]\nBase=x\n", "area number"},
      {"[Area 1]\nBase=x\n[Area 1]\nBase=y\n", "twice"},
  };
  for (const Bad& b : bad) {
    TempDir d;
    d.Write("board.ini", b.ini);
    EXPECT_FALSE(LoadBoardConfig(d.path(), cfg, error)) << b.ini;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  TempDir empty;
  EXPECT_FALSE(LoadBoardConfig(empty.path(), cfg, error));
  EXPECT_NE(error.find("board.ini"), std::string::npos);
}

TEST(UserBase, FindsByNameIgnoringCaseAndReplacesInPlace) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord a, b, found;
  a.SetName("Ann Caller");
  b.SetName("Bob Caller");
  std::string error;
  ASSERT_TRUE(users.Save(a, error)) << error;
  ASSERT_TRUE(users.Save(b, error));
  a.SetLevel(20);
  ASSERT_TRUE(users.Save(a, error));
  ASSERT_TRUE(users.Find("ANN CALLER", found, error));
  EXPECT_EQ(found.Level(), 20);
  EXPECT_EQ(dir.Read("users.dat").size(), 2 * host::UserRecord::kSize);
  EXPECT_FALSE(users.Find("Nobody", found, error));
  EXPECT_TRUE(error.empty());
}

TEST(UserBase, NodesSavingAtOnceLoseNothing) {
  TempDir dir;
  constexpr int kProcs = 16, kSaves = 10;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      UserBase users(dir.path());
      host::UserRecord r;
      r.SetName("Caller " + std::to_string(p));
      std::string error;
      for (int i = 1; i <= kSaves; ++i) {
        r.SetLevel(static_cast<int16_t>(i));
        if (!users.Save(r, error)) ::_exit(1);
      }
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  UserBase users(dir.path());
  std::vector<host::UserRecord> all;
  std::string error;
  ASSERT_TRUE(users.LoadAll(all, error));
  ASSERT_EQ(all.size(), static_cast<size_t>(kProcs));
  for (const host::UserRecord& r : all) EXPECT_EQ(r.Level(), kSaves) << r.Name();
}

TEST(UserBase, ReportsABlockedBase) {
  TempDir dir;
  dir.Write("users.dat.tmp/blocker", "");  // a directory where the new file goes
  UserBase users(dir.path());
  host::UserRecord r;
  r.SetName("X");
  std::string error;
  EXPECT_FALSE(users.Save(r, error));
  EXPECT_NE(error.find("users.dat"), std::string::npos);
}

TEST(SystemLog, OneLinePerEntryWithNodeAndTextAsGiven) {
  TempDir dir;
  SystemLog log(dir.path() + "system.log", 7);
  log.Write("NUVARION: \xFE first");
  log.Write("two\nlines");
  std::string text = dir.Read("system.log");
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find(" node 7  NUVARION: \xFE first\n"), std::string::npos);
  EXPECT_NE(text.find("two lines\n"), std::string::npos);
}

TEST(CleanAnswer, OnlyPrintableCodePage437TextUnderTheMode) {
  struct Case { const char* typed; int max; int mode; const char* answer; } cases[] = {
      {"hello world", 25, kModeAny, "hello world"},
      {"hello world", 5, kModeAny, "hello"},
      {"new york", 25, kModeUpper, "NEW YORK"},
      {"jEAN-luc pICARD", 25, kModeCapitalise, "Jean-Luc Picard"},
      {"12ab34", 25, kModeDigits, "1234"},
      {"+49 (0)30/123-45x", 25, kModePhone, "+49 (0)30/123-45"},
      {"a\x01" "b\x7F" "c\td", 25, kModeAny, "acd"},      // DEL is Backspace
      {"\x1b[31mred\x1b[0m", 25, kModeAny, "red"},
      {"stra\xC3\x9F" "e", 25, kModeAny, "stra\xE1" "e"},   // ß -> 0xE1
      {"\xE2\x94\x80", 25, kModeAny, "\xC4"},                // ─ -> 0xC4
      {"\xF0\x9F\x98\x80!", 25, kModeAny, "!"},              // emoji: no form
      {"\xC3(bad", 25, kModeAny, "(bad"},                    // invalid UTF-8
      {"%n%s", 25, kModeAny, "%n%s"},
      {"abc", 0, kModeAny, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanAnswer(c.typed, c.max, c.mode), c.answer) << c.typed;
  }
}

TEST(LineIo, RawModeEchoesNothingAndEndOfInputIsAHangUp) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const std::string script = "first\r\n\ny\n";
  ASSERT_EQ(::write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ::close(in[1]);
  LineIo io(in[0], out[1], LineIo::Options{true, false, 0});
  io.Write("\x07Q : \x06");
  EXPECT_EQ(io.ReadField(25, 0), "first");
  io.Write("wait\x09" "done");  // the empty line answers the wait
  EXPECT_TRUE(io.AskYesNo(false));
  EXPECT_THROW(io.ReadField(25, 0), CallerGone);
  ::close(out[1]);
  char buf[256];
  ssize_t n = ::read(out[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "\x07Q : \x06wait\x09" "done");
  ::close(in[0]);
  ::close(out[0]);
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

TEST(Utf8ToCp437, NamesFromTheCommandLine) {
  struct Case { const char* utf8; bool ok; const char* cp437; } cases[] = {
      {"Ann Caller", true, "Ann Caller"},
      {"J\xC3\xBCrgen", true, "J\x81rgen"},
      {"Stra\xC3\x9F" "e", true, "Stra\xE1" "e"},
      {"tab\there", false, ""},
      {"esc\x1b[2J", false, ""},
      {"\xF0\x9F\x98\x80", false, ""},     // no code page 437 form
      {"\xC3", false, ""},                 // cut short
      {"\xC0\xAF", false, ""},             // overlong
      {"\xED\xA0\x80", false, ""},         // surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(out, c.cp437);
    }
  }
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

TEST(UserBase, CreateNeverTakesOverAnExistingName) {
  TempDir dir;
  UserBase users(dir.path());
  host::UserRecord first, second, found;
  first.SetName("New Caller");
  first.SetLevel(10);
  second.SetName("NEW CALLER");
  second.SetLevel(99);
  bool exists = true;
  std::string error;
  ASSERT_TRUE(users.Create(first, exists, error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_FALSE(users.Create(second, exists, error));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(users.Find("new caller", found, error));
  EXPECT_EQ(found.Level(), 10);
}

}  // namespace
}  // namespace nuvarion::board
