#include "sysop/key_index.h"

#include <gtest/gtest.h>

namespace nuvarion::sysop {
namespace {

TEST(GuessKeyTest, TellsWhichKeyWasMeant) {
  struct Row {
    const char* key;
    KeyGuess::Kind kind;
    const char* known;
  };
  const Row rows[] = {
      {"question1", KeyGuess::kExact, "question1"},
      {"bForceAnswer9", KeyGuess::kExact, "bForceAnswer9"},
      {"ANSI2", KeyGuess::kExact, "ANSI2"},
      {"Question1", KeyGuess::kLetterCase, "question1"},
      {"welcomemsgfile", KeyGuess::kLetterCase, "WelcomeMsgFile"},
      {"BFORCEANSWER2", KeyGuess::kLetterCase, "bForceAnswer2"},
      {"msgarea", KeyGuess::kLetterCase, "MSGAREA"},
      {"question0", KeyGuess::kBadNumber, "question"},
      {"length10", KeyGuess::kBadNumber, "length"},
      {"Inputmode01", KeyGuess::kBadNumber, "inputmode"},
      {"questoin4", KeyGuess::kTypo, "question4"},
      {"question 4", KeyGuess::kTypo, "question4"},
      {"WelcomeMsgFiel", KeyGuess::kTypo, "WelcomeMsgFile"},
      {"MSGARE", KeyGuess::kTypo, "MSGAREA"},
      {"ANSI", KeyGuess::kTypo, "ANSI1"},
      {"CTY", KeyGuess::kTypo, "CITY"},
      // Language names and words far from every key.
      {"Deutsch", KeyGuess::kUnknown, ""},
      {"English", KeyGuess::kUnknown, ""},
      {"Dansk", KeyGuess::kUnknown, ""},
      {"Nederlands", KeyGuess::kUnknown, ""},
      {"question", KeyGuess::kTypo, "question1"},
      {"ADDRESS", KeyGuess::kTypo, "ADDRESS1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    const KeyGuess g = GuessKey(r.key);
    EXPECT_EQ(g.kind, r.kind);
    if (r.kind != KeyGuess::kUnknown) {
      EXPECT_EQ(g.known, r.known);
    }
  }
}

}  // namespace
}  // namespace nuvarion::sysop
