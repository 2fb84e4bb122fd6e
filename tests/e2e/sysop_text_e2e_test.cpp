// A board whose text files the sysop wrote in UTF-8, and the same board in
// code page 437: callers, records, messages and the log must come out the
// same, with the right characters. The message bases are read back by the
// npm package fidonet-jam.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/common/cp437.h"
#include "platform/file.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

// Answers to NUVDEU.INI: name, street, city, country, phone, no rules, no
// info.
const char kGermanAnswers[] =
    "J\xC3\xBCrgen Kr\xC3\xA4mer\nHauptstra\xC3\x9F"
    "e 5\n10115 Berlin\n"
    "\xC3\xB6sterreich\n030 1234\n\n\n";

// Every text file of the board, re-encoded: from UTF-8 to code page 437.
void ToCp437(const TempDir& dir, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    // Utf8ToCp437 refuses line ends; convert line by line.
    std::string cp437, out, line;
    for (char c : dir.Read(f)) {
      if (c == '\r' || c == '\n') {
        ASSERT_TRUE(board::Utf8ToCp437(line, cp437)) << f << ": " << line;
        out += cp437;
        out += c;
        line.clear();
      } else {
        line += c;
      }
    }
    ASSERT_TRUE(board::Utf8ToCp437(line, cp437));
    out += cp437;
    dir.Write(f, out);
  }
}

std::string ReadJam(const std::string& base) {
  ProcessResult r = RunProcess(
      {"/usr/bin/env", "node",
       std::string(NUVARION_SOURCE_DIR) + "/tests/interop/read_jam.js", base},
      "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

class SysopTextBoard : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    REQUIRE_PEER(OnPath("node"), "node is not installed");
    REQUIRE_PEER(!FidonetJamModule().empty(),
                 "fidonet-jam is not installed (npm ci in tests/interop)");
    const TempDir& files = board_.files();
    auto replace = [&](const std::string& f, const std::string& from,
                       const std::string& to) {
      std::string text = files.Read(f);
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << f << ": " << from;
      text.replace(at, from.size(), to);
      files.Write(f, text);
    };
    // The demo board as a German sysop edits it, in UTF-8.
    replace("board.ini", "SysopName = Alex Sysop",
            "SysopName = J\xC3\xBCrgen Sysop");
    replace("NUVDEU.INI", "MSGTO=Alex Sysop", "MSGTO=J\xC3\xBCrgen Sysop");
    replace("NUVDEU.INI", "question2=Strasse und Hausnummer",
            "question2=Stra\xC3\x9F"
            "e und Hausnummer");
    replace("NUVDEU.INI", "question4=Land",
            GetParam() ? "question4=Land (\xE2\x82\xAC-Zone?)"
                       : "question4=Land (?-Zone?)");
    replace("NUVARION.INI", "Deutsch=",
            "Fran\xC3\xA7"
            "ais=..\\NUVDEU\nDeutsch=");
    if (!GetParam()) {
      ToCp437(files,
              {"board.ini", "NUVARION.INI", "NUVDEU.INI", "text/WILLKOMM.TXT"});
    }
  }

  TestBoard board_;
};

TEST_P(SysopTextBoard, CallersRecordsMessagesAndLogGetTheRightCharacters) {
  ProcessResult r = board_.Run("J\xC3\xBCrgen Kr\xC3\xA4mer", kGermanAnswers,
                               {"--language",
                                "Fran\xC3\xA7"
                                "ais"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The caller sees code page 437 (--raw).
  EXPECT_NE(r.out.find("Stra\xE1"
                       "e und Hausnummer"),
            std::string::npos)
      << r.out;
  // Mode 1 capitalises the umlaut too.
  const std::string sysop = ReadJam(board_.dir() + "msgbase/sysop");
  EXPECT_NE(sysop.find("to=J\xC3\xBCrgen Sysop\n"), std::string::npos) << sysop;
  EXPECT_NE(sysop.find("Stra\xC3\x9F"
                       "e und Hausnummer"),
            std::string::npos)
      << sysop;
  EXPECT_NE(sysop.find("Hauptstra\xC3\x9F"
                       "e 5"),
            std::string::npos)
      << sysop;
  EXPECT_NE(sysop.find("\xC3\x96STERREICH"), std::string::npos) << sysop;

  const std::string welcome = ReadJam(board_.dir() + "msgbase/welcome");
  EXPECT_NE(welcome.find(
                "from=J\xC3\xBCrgen Sysop\nto=J\xC3\xBCrgen Kr\xC3\xA4mer\n"),
            std::string::npos)
      << welcome;
  EXPECT_NE(welcome.find("text=Hallo J\xC3\xBCrgen Kr\xC3\xA4mer,"),
            std::string::npos)
      << welcome;
  EXPECT_NE(welcome.find("G\xC3\xBCltig bis"), std::string::npos) << welcome;
  EXPECT_NE(welcome.find("Viel Spa\xC3\x9F"), std::string::npos) << welcome;

  ProcessResult dump = board_.Nuvarion(
      {"user", "dump", "--board", board_.dir(), "J\xC3\xBCrgen Kr\xC3\xA4mer"});
  EXPECT_EQ(dump.out.substr(4, 14), std::string("J\x81rgen Kr\x84mer\0", 14));

  // The log is UTF-8: the caller's name as the sysop typed it would be.
  EXPECT_NE(board_.Log().find("new caller J\xC3\xBCrgen Kr\xC3\xA4mer"),
            std::string::npos)
      << board_.Log();
  EXPECT_EQ(board_.Log().find("J\x81rgen"), std::string::npos);

  // The euro sign has no code page 437 form: the caller sees '?', check
  // names it.
  EXPECT_NE(r.out.find("Land (?-Zone?)"), std::string::npos);
  ProcessResult check = board_.Nuvarion({"check", "--board", board_.dir()});
  if (GetParam()) {
    EXPECT_NE(
        check.out.find("warning  NUVDEU.INI line 15: \"\xE2\x82\xAC\" has no "
                       "code page 437 form"),
        std::string::npos)
        << check.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, SysopTextBoard, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Utf8" : "Cp437";
                         });

// The README's board.ini, taken as written.
TEST(ReadmeBoardIni, RunsAsWritten) {
  std::string readme;
  platform::FileError error;
  ASSERT_TRUE(platform::ReadWholeFile(
      std::string(NUVARION_SOURCE_DIR) + "/README.md", readme, error))
      << error.text;
  const size_t start = readme.find("\nboard.ini:\n");
  ASSERT_NE(start, std::string::npos);
  std::string ini;
  size_t at = readme.find('\n', start + 1) + 1;
  while (at < readme.size()) {
    const size_t nl = readme.find('\n', at);
    const std::string line = readme.substr(at, nl - at);
    at = nl + 1;
    if (line.empty()) {
      if (!ini.empty()) break;
      continue;
    }
    if (line.rfind("    ", 0) != 0) break;
    ini += line.substr(4) + "\n";
  }
  ASSERT_NE(ini.find("Kind = local"), std::string::npos) << ini;
  TestBoard board;
  board.files().Write("board.ini", ini);
  ProcessResult r = board.Run("Ann Caller", DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // "Log = system.log ; relative to DIR" names system.log.
  EXPECT_NE(board.Log().find("new caller Ann Caller"), std::string::npos);
  ProcessResult list =
      board.Nuvarion({"msg", "list", "--board", board.dir(), "1"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_NE(list.out.find("New User"), std::string::npos) << list.out;
}

TEST(BoardDirectory, ABackslashIsRefusedByInitAndRun) {
  TempDir parent;
  const std::string dir = parent.path() + "back\\slash";
  ProcessResult init = RunProcess({NuvarionBinary(), "init", dir}, "");
  EXPECT_EQ(init.exit_code, 1);
  EXPECT_NE(init.err.find("holds a backslash"), std::string::npos) << init.err;
  // A board moved there by hand is refused by run the same way.
  TestBoard board;
  ASSERT_EQ(::rename(board.dir().c_str(), dir.c_str()), 0);
  ProcessResult run = RunProcess({NuvarionBinary(), "run", "--board", dir,
                                  "--user", "Ann", "--raw", "--fast"},
                                 "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("holds a backslash"), std::string::npos) << run.err;
  ::rename(dir.c_str(), board.dir().c_str());
}

}  // namespace
}  // namespace nuvarion::testing
