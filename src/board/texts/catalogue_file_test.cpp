// Catalogue files as a sysop writes them, the texts they give, the problems
// `check` reports, and the yes/no keys a caller's language takes.
#include "board/texts/catalogue_file.h"

#include <gtest/gtest.h>

#include "board/terminal/code_page_probe.h"

namespace nuvarion::board {
namespace {

struct ParseCase {
  const char* name;
  std::string file;
  TextId id;
  std::string text;         // what `id` reads as afterwards
  int problem_line;         // 0: no problem
  std::string problem_key;  // the key the problem names
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheTextAndReportsTheProblem) {
  const ParseCase& c = GetParam();
  const CatalogueFile file = ParseCatalogue(c.file);
  EXPECT_EQ(file.texts.Get(c.id), c.text);
  if (c.problem_line == 0) {
    EXPECT_TRUE(file.problems.empty()) << file.problems.front().text;
  } else {
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, c.problem_line);
    EXPECT_EQ(file.problems[0].key, c.problem_key);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ParseTest,
    ::testing::Values(
        ParseCase{"QuotesKeepBlanks", "YourName = \"Ihr Name: \"\n",
                  TextId::kYourName, "Ihr Name: ", 0, ""},
        ParseCase{"BlanksAroundAreCut", "Yes =   Ja  \r\n", TextId::kYes, "Ja",
                  0, ""},
        ParseCase{"EscapesAndMarks",
                  "ApplicationPending = {1} wartet\\nseit {2} \\\\ ok\n",
                  TextId::kApplicationPending, "{1} wartet\nseit {2} \\ ok", 0,
                  ""},
        ParseCase{"SemicolonInsideIsText", "; comment\n\nNo = Nein; nie\n",
                  TextId::kNo, "Nein; nie", 0, ""},
        ParseCase{"UnknownKeyIsNamed", "Yes = Ja\nYse = Ja\n", TextId::kYes,
                  "Ja", 2, "Yse"},
        ParseCase{"KeysCountLetterCase", "yes = Ja\n", TextId::kYes, "Yes", 1,
                  "yes"},
        ParseCase{"TheFirstOfTwoCounts", "No = Nein\nNo = Nee\n", TextId::kNo,
                  "Nein", 2, "No"},
        ParseCase{"NoEqualsSign", "Yes = Ja\nJa\n", TextId::kYes, "Ja", 2, ""},
        ParseCase{"AControlByteLeavesEnglish", "More = \x1b[5m--\n",
                  TextId::kMore, "-- More --", 1, "More"},
        ParseCase{"AKeyOfTwoLettersLeavesEnglishKeys",
                  "YesKey = JA\nYesNoDefaultYes = \"[JA/n] \"\n",
                  TextId::kYesNoDefaultYes, "[Y/n] ", 1, "YesKey"},
        ParseCase{"TheSameKeyForBothLeavesEnglishKeys",
                  "YesKey = n\nYes = Ja\n", TextId::kYesKey, "Y", 1, "YesKey"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CatalogueFileText, EveryTextReadsBackAsWritten) {
  Catalogue tricky;
  tricky.Set(TextId::kYourName, " Name: ");
  tricky.Set(TextId::kSysopReason, "\"quoted\"");
  tricky.Set(TextId::kApplicationPending, "a\\n is not\na line end");
  for (const Catalogue& texts : {Catalogue(), tricky}) {
    const CatalogueFile back =
        ParseCatalogue(CatalogueFileText(texts, "; heading\n"));
    EXPECT_TRUE(back.problems.empty());
    EXPECT_TRUE(MissingTexts(back).empty());
    for (const TextEntry& e : TextEntries())
      EXPECT_EQ(back.texts.Get(e.id), texts.Get(e.id)) << e.key;
  }
}

TEST(MissingTexts, AreNamedInTheOrderOfTheEntries) {
  std::string file;
  for (const TextEntry& e : TextEntries())
    if (e.id != TextId::kMore && e.id != TextId::kYesKey)
      file += std::string(e.key) + " = x\n";
  file += "NoKey = n\n";  // the keys must still differ from YesKey's Y
  const CatalogueFile parsed = ParseCatalogue(file);
  EXPECT_EQ(MissingTexts(parsed),
            (std::vector<std::string_view>{"YesKey", "More"}));
  EXPECT_EQ(parsed.texts.Get(TextId::kMore), "-- More --");
}

struct KeyCase {
  const char* yes_key;
  const char* no_key;
  char typed;
  bool yes;
  bool no;
};

TEST(CatalogueKeys, TheLanguagesKeysAndEnglishWhereTheyDoNotClash) {
  const KeyCase cases[] = {
      {"J", "N", 'j', true, false},       {"J", "N", 'J', true, false},
      {"J", "N", 'n', false, true},       {"J", "N", 'y', true, false},
      {"J", "N", 'x', false, false},      {"O", "Y", 'y', false, true},
      {"O", "Y", 'n', false, true},       {"O", "Y", 'o', true, false},
      {"\x8E", "N", '\x84', true, false},  // Ä and ä
      {"Y", "N", 'j', false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.yes_key) + "/" + c.no_key + " " + c.typed);
    Catalogue texts;
    texts.Set(TextId::kYesKey, c.yes_key);
    texts.Set(TextId::kNoKey, c.no_key);
    EXPECT_EQ(texts.IsYesKey(c.typed), c.yes);
    EXPECT_EQ(texts.IsNoKey(c.typed), c.no);
  }
}

TEST(FillText, OnePassSoANameIsShownAsItIs) {
  EXPECT_EQ(FillText("{1} and {2}", {"a{2}", "b"}), "a{2} and b");
  EXPECT_EQ(FillText("{1} {3}", {"x"}), "x {3}");
  EXPECT_EQ(FillText("{1}{1}", {"ab"}), "abab");
}

TEST(CodePageQuestion, IsAsciiWhateverTheCatalogueHolds) {
  Catalogue texts;
  texts.Set(TextId::kCodePageQuestion, "Welche Zeile zeigt \x84?");
  texts.Set(TextId::kCodePageChoice, "1 oder 2: ");
  const ScopedCallerTexts use(texts);
  const std::string question = CodePageQuestion();
  EXPECT_EQ(question.substr(0, 25), "\r\nWelche Zeile zeigt ??\r\n");
  EXPECT_EQ(question.substr(question.size() - 10), "1 oder 2: ");
}

}  // namespace
}  // namespace nuvarion::board
