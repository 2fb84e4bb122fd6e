#include "board/terminal/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board/terminal/caller_io.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::Visible;

// Keys written as text: characters as themselves, others as <left> etc.
std::vector<Key> ParseKeys(const std::string& script) {
  static const std::pair<const char*, KeyKind> kNames[] = {
      {"<enter>", KeyKind::kEnter}, {"<bs>", KeyKind::kBackspace},
      {"<del>", KeyKind::kDelete},  {"<left>", KeyKind::kLeft},
      {"<right>", KeyKind::kRight}, {"<home>", KeyKind::kHome},
      {"<end>", KeyKind::kEnd},     {"<bad>", KeyKind::kRefused}};
  std::vector<Key> keys;
  for (size_t i = 0; i < script.size();) {
    bool named = false;
    for (const auto& [name, kind] : kNames) {
      if (script.compare(i, std::strlen(name), name) == 0) {
        keys.push_back({kind, 0});
        i += std::strlen(name);
        named = true;
        break;
      }
    }
    if (!named)
      keys.push_back({KeyKind::kChar, static_cast<uint8_t>(script[i++])});
  }
  return keys;
}

// The caller's screen line as a terminal would show it after the echo.
struct ScreenLine {
  std::string cells;
  size_t cursor = 0;
  int beeps = 0;
  void Show(const std::string& echo) {
    for (char c : echo) {
      if (c == 0x07) {
        ++beeps;
      } else if (c == 0x08) {
        ASSERT_GT(cursor, 0u) << "stepped back past the field's start";
        --cursor;
      } else {
        ASSERT_GE(static_cast<uint8_t>(c), 0x20) << "control byte echoed";
        if (cursor == cells.size()) cells += ' ';
        cells[cursor++] = c;
      }
    }
  }
  // Whether the line shows `text` followed only by the blanks that erased
  // old characters.
  bool Shows(const std::string& text) const {
    return cells.compare(0, text.size(), text) == 0 &&
           cells.find_first_not_of(' ', text.size()) == std::string::npos;
  }
};

struct EditResult {
  std::string text;
  size_t cursor;
  int beeps;
  bool done;
};

// Applies the keys and checks after every one that the screen shows
// exactly the editor's text with the cursor in the same place.
EditResult Edit(int max, int mode, const std::string& script) {
  LineEditor e(max, mode);
  ScreenLine screen;
  bool done = false;
  for (const Key& k : ParseKeys(script)) {
    std::string echo;
    done = e.Apply(k, echo);
    screen.Show(echo);
    EXPECT_TRUE(screen.Shows(e.text()))
        << Visible(screen.cells) << " for " << Visible(e.text()) << " after "
        << Visible(echo);
    EXPECT_EQ(screen.cursor, e.cursor());
    if (done) break;
  }
  return {e.text(), e.cursor(), screen.beeps, done};
}

TEST(LineEditorTest, EditsWithinTheField) {
  struct Case {
    int max;
    int mode;
    std::string keys;
    std::string text;
    size_t cursor;
    int beeps;
  } cases[] = {
      {25, kModeAny, "hello", "hello", 5, 0},
      {25, kModeAny, "helo<left>l", "hello", 4, 0},
      {25, kModeAny, "hello<bs><bs>p", "help", 4, 0},
      {25, kModeAny, "hello<home><del>J", "Jello", 1, 0},
      {25, kModeAny, "abc<home><right>X<end>Z", "aXbcZ", 5, 0},
      {25, kModeAny, "abc<left><left><bs>", "bc", 0, 0},
      {25, kModeAny, "<bs><del><left><home>x<right><right><end>", "x", 1, 0},
      {25, kModeAny, "abc<del>", "abc", 3, 0},
      // The length bounds the field: extra keys beep and are dropped.
      {3, kModeAny, "abcd", "abc", 3, 1},
      {3, kModeAny, "abc<home>x", "abc", 0, 1},
      {0, kModeAny, "a", "", 0, 1},
      {25, kModeAny, "a<bad>b", "ab", 2, 1},
      // Modes apply as the caller types, and hold after edits.
      {25, kModeUpper, "abc d", "ABC D", 5, 0},
      {25, kModeCapitalise, "jOHN smith", "John Smith", 10, 0},
      {25, kModeCapitalise, "ab cd<left><left><bs>", "Abcd", 2, 0},
      {25, kModeCapitalise, "abcd<left><left> ", "Ab Cd", 3, 0},
      {25, kModeDigits, "1a2-3", "123", 3, 2},
      {25, kModePhone, "+49 (30) 1234-5/x", "+49 (30) 1234-5/", 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EditResult r = Edit(c.max, c.mode, c.keys);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.cursor, c.cursor);
    EXPECT_EQ(r.beeps, c.beeps);
    EXPECT_FALSE(r.done);
  }
}

TEST(LineEditorTest, EnterEndsTheFieldAnywhere) {
  EditResult r = Edit(25, kModeAny, "abc<left><left><enter>zz");
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.text, "abc");
}

// A password field: the screen follows every edit with stars, and not one
// character of the text reaches it.
TEST(LineEditorTest, AMaskedFieldShowsOnlyTheMask) {
  for (const char* script :
       {"secret", "secrt<left>e", "sec<home>x<del><end>ret<bs>t", "abcdefghij",
        "pa<left><left><bs>ss<right>w"}) {
    SCOPED_TRACE(script);
    LineEditor masked(8, kModeAny, '*'), plain(8, kModeAny);
    ScreenLine screen;
    std::string all_echo;
    for (const Key& k : ParseKeys(script)) {
      std::string echo, ignored;
      masked.Apply(k, echo);
      plain.Apply(k, ignored);
      all_echo += echo;
      screen.Show(echo);
      EXPECT_TRUE(screen.Shows(std::string(masked.text().size(), '*')))
          << Visible(screen.cells) << " for " << Visible(masked.text());
      EXPECT_EQ(screen.cursor, masked.cursor());
    }
    EXPECT_EQ(masked.text(), plain.text());
    EXPECT_EQ(all_echo.find_first_not_of("*\x08\x07 "), std::string::npos)
        << Visible(all_echo);
  }
}

TEST(LineEditorTest, RandomEditsKeepScreenAndTextInStep) {
  // Checked by Edit after every key; a fixed seed keeps it repeatable.
  std::mt19937 rng(4711);
  const std::string alphabet = "ab 1-\xE1";
  const char* editing_keys[] = {"<bs>",    "<del>",  "<left>",
                                "<right>", "<home>", "<end>"};
  for (int mode = kModeAny; mode <= kModePhone; ++mode) {
    for (int round = 0; round < 50; ++round) {
      std::string script;
      for (int i = 0; i < 40; ++i) {
        if (rng() % 3 == 0) {
          script += editing_keys[rng() % 6];
        } else {
          script += alphabet[rng() % alphabet.size()];
        }
      }
      SCOPED_TRACE(Visible(script));
      EditResult r = Edit(8, mode, script);
      EXPECT_LE(r.text.size(), 8u);
      for (char c : r.text) EXPECT_GE(static_cast<uint8_t>(c), 0x20);
    }
  }
}

}  // namespace
}  // namespace nuvarion::board

namespace nuvarion::board {
namespace {

// A field that starts with an earlier answer: Enter keeps it, a character
// typed first replaces it whole, an editing key first edits it; the screen
// shows the editor's text all along.
TEST(LineEditorStartWith, EnterKeepsTypingReplacesEditingKeysEdit) {
  const struct {
    std::string start;
    int max, mode;
    std::string keys;
    std::string text;
  } cases[] = {
      {"Ann Caller", 25, kModeAny, "<enter>", "Ann Caller"},
      {"Ann Caller", 25, kModeAny, "Bob<enter>", "Bob"},
      {"Ann Caller", 25, kModeAny, "<bs><bs>x<enter>", "Ann Callx"},
      {"Ann Caller", 25, kModeAny, "<home>X<enter>", "XAnn Caller"},
      {"Ann Caller", 25, kModeAny, "<left>s<enter>", "Ann Callesr"},
      {"Ann Caller", 5, kModeAny, "<enter>", "Ann C"},  // cut to the field
      {"main street", 25, kModeCapitalise, "<enter>", "Main Street"},  // mode
      {"12ab34", 25, kModeDigits, "<enter>", "1234"},
      {"", 25, kModeAny, "new<enter>", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + " / " + c.keys);
    LineEditor e(c.max, c.mode);
    ScreenLine screen;
    std::string echo;
    e.StartWith(c.start, echo);
    screen.Show(echo);
    bool done = false;
    for (const Key& k : ParseKeys(c.keys)) {
      echo.clear();
      done = e.Apply(k, echo);
      screen.Show(echo);
      EXPECT_TRUE(screen.Shows(e.text())) << Visible(screen.cells);
      EXPECT_EQ(screen.cursor, e.cursor());
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(e.text(), c.text);
  }
}

}  // namespace
}  // namespace nuvarion::board
