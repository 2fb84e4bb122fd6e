// Paths in the sysop's files are names on disk: a UTF-8 NUVARION.INI or
// board.ini names folders whose names on disk are UTF-8, although the
// questionnaire reads those files in code page 437.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"

namespace nuvarion::testing {
namespace {

void Replace(const TestBoard& board, const std::string& file,
             const std::string& from, const std::string& to) {
  std::string text = board.files().Read(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << file;
  text.replace(at, from.size(), to);
  board.files().Write(file, text);
}

void Rename(const TestBoard& board, const std::string& from,
            const std::string& to) {
  ASSERT_EQ(
      std::rename((board.dir() + from).c_str(), (board.dir() + to).c_str()), 0)
      << from;
}

TEST(PathsOnDisk, Utf8NamesInUtf8SysopFilesAreFound) {
  TestBoard board;
  const std::string text_dir = "t\xC3\xA9xt";  // "téxt"
  const std::string pex_dir = "p\xC3\xABx";    // "pëx"
  Rename(board, "text", text_dir);
  Rename(board, "pex", pex_dir);
  // A DIALCHEK that leaves a mark in the node directory, where it runs.
  board.files().Write(pex_dir + "/DIALCHEK.PEX",
                      "#!/bin/sh\necho ran > dialchek.ran\n");
  Replace(board, "board.ini", "TextDir = text", "TextDir = " + text_dir);
  Replace(board, "board.ini", "PexDir = pex", "PexDir = " + pex_dir);
  // A message base the board makes: under its UTF-8 name.
  const std::string base = "msgbase/w\xC3\xABlcome";  // "wëlcome"
  Replace(board, "board.ini", "Base = msgbase/welcome", "Base = " + base);
  // The German questionnaire in a folder of its own, named in UTF-8.
  const std::string lang_dir =
      "spr\xC3\xA4"
      "chen";  // "sprächen"
  ASSERT_EQ(::mkdir((board.dir() + lang_dir).c_str(), 0755), 0);
  Rename(board, "NUVDEU.INI", lang_dir + "/NUVDEU.INI");
  Replace(board, "NUVARION.INI", "Deutsch=..\\NUVDEU",
          "Deutsch=..\\" + lang_dir + "\\NUVDEU");
  for (const char* ini : {"NUVARION.INI", "sprächen/NUVDEU.INI"}) {
    std::string text = board.files().Read(ini);
    for (size_t at; (at = text.find("..\\text\\")) != std::string::npos;)
      text.replace(at, 8, "..\\" + text_dir + "\\");
    board.files().Write(ini, text);
  }

  const ProcessResult check = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(check.out.find("DIALCHEK"), std::string::npos) << check.out;

  const ProcessResult r = board.Run("Ann Caller", DemoAnswers());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(board.files().Read("node1/dialchek.ran"), "ran\n");
  const std::string log = board.Log();
  EXPECT_EQ(log.find("No WelcomeMsgfile found"), std::string::npos) << log;
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  const ProcessResult welcome =
      board.Nuvarion({"msg", "list", "--board", board.dir(), "2"});
  EXPECT_NE(welcome.out.find("Ann Caller"), std::string::npos)
      << welcome.out << log;
  EXPECT_NE(board.files().Read(base + ".jhr"), "");

  // A German caller gets the German questionnaire from there.
  const ProcessResult german =
      board.Run("Karl Klammer", "Karl Klammer\nA 1\nB 2\nC\n030 1\n\n\n",
                {"--language", "Deutsch"});
  EXPECT_EQ(german.exit_code, 0) << german.err;
  EXPECT_NE(german.out.find("Ihr wirklicher Name"), std::string::npos)
      << german.out;
}

}  // namespace
}  // namespace nuvarion::testing
