// The board's own texts in the caller's language, end to end in line mode
// on the demo board: a German caller is spoken to in German from the logon
// to the closing lines and answers yes/no with J and N, the questionnaire
// seeing the answers it expects; a catalogue that lacks a text shows it in
// English, and `check` names it.
#include <gtest/gtest.h>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

// A German new caller signing up (J), the questionnaire's five questions,
// then J to the rules download and N to the info download.
constexpr char kGermanNewCaller[] =
    "Hans Meier\nj\ngeheim1\ngeheim1\n"
    "Hans\nWeg 1\n10115 Berlin\nde\n030 1234\nJ\nn\n\n\n";

ProcessResult Call(const TestBoard& board, const std::string& typed,
                   const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"run", "--board", board.dir(), "--logon",
                                   "--fast"};
  args.insert(args.end(), extra.begin(), extra.end());
  return board.Nuvarion(args, typed);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CallerLanguage, AGermanCallerIsSpokenToInGermanAndAnswersWithJAndN) {
  TestBoard board;
  ProcessResult r = Call(board, kGermanNewCaller, {"--language", "Deutsch"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Line mode shows UTF-8: the catalogue's umlauts arrive as written.
  for (const char* german :
       {"Anmeldung\x1b[0;37m\r\n\r\nBitte geben Sie Ihren Namen ein.",
        "Ihr Name: ",
        "Hier hei\xC3\x9Ft niemand Hans Meier. Als Hans Meier anmelden?Ja\r\n",
        "Willkommen, Hans Meier! Sie sind neu hier.",
        "W\xC3\xA4hlen Sie ein Passwort (mindestens 6 Zeichen",
        "Die Regeln dieser Box herunterladen? Ja\r\n",
        "Informationen zur Box herunterladen? Nein\r\n"}) {
    EXPECT_TRUE(Has(r.out, german)) << german << "\n" << r.out;
  }
  for (const char* english : {"Logon", "Your name", "Sign up", "Yes", "No\r"})
    EXPECT_FALSE(Has(r.out, english)) << english;
  // J meant yes and N no to the questionnaire: the rules were offered, the
  // information was not.
  EXPECT_TRUE(Has(board.Log(), "Download: offered ..\\text\\RULES.TXT"));
  EXPECT_FALSE(Has(board.Log(), "INFO.TXT"));

  // Back again, with no --language: the record's language is used from the
  // moment the name is known, down to the closing lines.
  r = Call(board, "Hans Meier\ngeheim1\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* german :
       {"Ihr Passwort: ",
        "Willkommen zur\xC3\xBC"
        "ck, Hans Meier. Ihr Antrag "
        "wartet seit ",
        "Sie erfahren es hier, sobald er entschieden ist."}) {
    EXPECT_TRUE(Has(r.out, german)) << german << "\n" << r.out;
  }
}

TEST(CallerLanguage, TheLanguageChosenAtSignupSpeaksFromThenOn) {
  TestBoard board;
  // English until the choice; 2 is Deutsch, and the questionnaire's yes/no
  // takes J from then on.
  const ProcessResult r =
      Call(board,
           "Dora Anruferin\ny\nsecret1\nsecret1\n2\n"
           "Dora\nWeg 1\n10115 Berlin\nde\n030 1234\nj\nj\n\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Sign up as Dora Anruferin?Yes\r\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\x1b[0;1;36m  1\x1b[0;37m  English\r\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "Die Regeln dieser Box herunterladen? Ja\r\n"));
  EXPECT_TRUE(Has(r.out, "Informationen zur Box herunterladen? Ja\r\n"));
  EXPECT_TRUE(Has(board.Log(), "INFO.TXT"));
}

TEST(CallerLanguage, ATextTheCatalogueLacksIsEnglishAndCheckNamesIt) {
  TestBoard board;
  std::string german = board.files().Read("languages/Deutsch.ini");
  const size_t at = german.find("SignUpAsk = ");
  ASSERT_NE(at, std::string::npos);
  german.erase(at, german.find('\n', at) + 1 - at);
  german += "Verabschiedung = Tschuess\r\n";
  board.files().Write("languages/Deutsch.ini", german);

  const ProcessResult r =
      Call(board, kGermanNewCaller, {"--language", "Deutsch"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Anmeldung"));
  EXPECT_TRUE(Has(r.out,
                  "No caller is called Hans Meier here. Sign up as Hans "
                  "Meier?Ja\r\n"))
      << r.out;

  const ProcessResult check = board.Nuvarion({"check", "--board", board.dir()});
  EXPECT_TRUE(Has(check.out,
                  "warning  languages/Deutsch.ini: 1 text is missing and "
                  "shown in English: SignUpAsk.\n"))
      << check.out;
  EXPECT_TRUE(Has(check.out, "warning  languages/Deutsch.ini line "))
      << check.out;
  EXPECT_TRUE(Has(check.out, ": unknown text Verabschiedung.\n")) << check.out;
}

}  // namespace
}  // namespace nuvarion::testing
