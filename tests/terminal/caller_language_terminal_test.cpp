// A German caller on a real terminal (tmux): the board's prompts, the
// yes/no choices and the pager's prompt in German, a key of no language
// refused, and J taken as yes by the board and the questionnaire alike.
#include <gtest/gtest.h>

#include "board/nodes/node_lock.h"
#include "tests/support/board_fixture.h"
#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {
namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

void SetBoardIni(const TestBoard& board, const std::string& from,
                 const std::string& to) {
  std::string ini = board.files().Read("board.ini");
  const size_t at = ini.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ini.replace(at, from.size(), to);
  board.files().Write("board.ini", ini);
}

TEST(CallerLanguageTerminal, AGermanCallerAnswersWithJOnTheScreen) {
  NUVARION_NEED_PROGRAMS("tmux");
  TestBoard board;
  TmuxPane pane(Quote(NuvarionBinary()) + " run --board " + Quote(board.dir()) +
                " --logon --language Deutsch --no-send --node auto"
                "; echo SESSION-OVER");
  ASSERT_TRUE(pane.WaitFor("Ihr Name: "));
  pane.Type("Hans Meier");
  pane.Keys({"Enter"});
  // The sign-up question's choices in German, the default (no) in capitals.
  ASSERT_TRUE(pane.WaitFor("Als Hans Meier anmelden? [j/N] "));
  ASSERT_TRUE(pane.WaitForKeyWait("nuvarion"));
  pane.Type("x");  // no answer in any language: refused, still asked
  ASSERT_TRUE(pane.WaitForKeyWait("nuvarion"));
  EXPECT_NE(pane.Capture().find("anmelden? [j/N]\n"), std::string::npos)
      << pane.Capture();
  pane.Type("j");
  ASSERT_TRUE(pane.WaitFor("Als Hans Meier anmelden? [j/N] Ja\n"));
  ASSERT_TRUE(pane.WaitFor("W\xC3\xA4hlen Sie ein Passwort"));
  pane.Type("geheim1");
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("Bitte das Passwort noch einmal: "));
  pane.Type("geheim1");
  pane.Keys({"Enter"});
  // ANSI1's screen stays until a key, under the German prompt.
  ASSERT_TRUE(pane.WaitFor("Weiter mit einer beliebigen Taste..."));
  ASSERT_TRUE(pane.WaitForKeyWait("nuvarion"));
  pane.Keys({"Enter"});
  for (const char* prompt :
       {"Ihr wirklicher Name : ", "Strasse und Hausnummer : ",
        "Postleitzahl und Ort : ", "Land : ", "Telefonnummer : "}) {
    SCOPED_TRACE(prompt);
    ASSERT_TRUE(pane.WaitFor(prompt));
    pane.Type("x1");
    pane.Keys({"Enter"});
  }
  // The questionnaire's own question, the board's German choices: J is yes
  // (the rules are offered), N no.
  ASSERT_TRUE(pane.WaitFor("Die Regeln dieser Box herunterladen? [J/n] "));
  pane.Type("J");
  ASSERT_TRUE(pane.WaitFor("Die Regeln dieser Box herunterladen? [J/n] Ja\n"));
  ASSERT_TRUE(pane.WaitFor("Informationen zur Box herunterladen? [J/n] "));
  pane.Type("n");
  ASSERT_TRUE(
      pane.WaitFor("Informationen zur Box herunterladen? [J/n] Nein\n"));
  ASSERT_TRUE(pane.WaitFor("Thank you. Enjoy the board!"));
  ASSERT_TRUE(pane.WaitFor("Weiter mit einer beliebigen Taste..."));
  pane.Keys({"Enter"});
  ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
  const std::string log = board.Log();
  EXPECT_NE(log.find("Download: offered ..\\text\\RULES.TXT"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("INFO.TXT"), std::string::npos) << log;
}

// The lines that end a call, told on the caller's screen in German: every
// line busy (before the session begins), and the idle warning.
TEST(CallerLanguageTerminal, TheLinesThatEndACallAreGerman) {
  NUVARION_NEED_PROGRAMS("tmux");
  struct Case {
    const char* what;
    const char* shown;
  } cases[] = {
      {"busy",
       "Alle Leitungen dieser Box sind belegt. Bitte rufen Sie sp\xC3\xA4ter "
       "wieder an."},
      {"idle", "Sie haben eine Weile nichts getippt: der Anruf endet in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBoard board;
    board::NodeLock held;
    std::string error;
    if (std::string(c.what) == "busy") {
      SetBoardIni(board, "Nodes = 4", "Nodes = 1");
      ASSERT_TRUE(held.Acquire(board.dir(), 1, 1, error)) << error;
    } else {
      SetBoardIni(board, "IdleSeconds = 300", "IdleSeconds = 3");
    }
    TmuxPane pane(Quote(NuvarionBinary()) + " run --board " +
                  Quote(board.dir()) +
                  " --logon --language Deutsch --node auto; echo SESSION-OVER");
    ASSERT_TRUE(pane.WaitFor(c.shown));
    ASSERT_TRUE(pane.WaitFor("SESSION-OVER"));
  }
}

}  // namespace
}  // namespace nuvarion::testing
