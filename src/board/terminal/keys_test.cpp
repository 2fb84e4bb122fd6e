#include "board/terminal/keys.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::Visible;

// Decodes `bytes` and writes the keys as a compact text: characters as
// themselves (code page 437 bytes), other keys in angle brackets.
std::string Keys(const std::string& bytes, bool cp437 = false) {
  KeyDecoder d(cp437);
  std::vector<Key> keys;
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c), keys);
  std::string out;
  for (const Key& k : keys) {
    switch (k.kind) {
      case KeyKind::kChar:
        out += static_cast<char>(k.ch);
        break;
      case KeyKind::kEnter:
        out += "<enter>";
        break;
      case KeyKind::kBackspace:
        out += "<bs>";
        break;
      case KeyKind::kDelete:
        out += "<del>";
        break;
      case KeyKind::kLeft:
        out += "<left>";
        break;
      case KeyKind::kRight:
        out += "<right>";
        break;
      case KeyKind::kHome:
        out += "<home>";
        break;
      case KeyKind::kEnd:
        out += "<end>";
        break;
      case KeyKind::kRefused:
        out += "<beep>";
        break;
    }
  }
  return out;
}

TEST(KeyDecoderTest, TurnsBytesIntoKeys) {
  struct Case {
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"ab 1~", "ab 1~"},
      {"\r", "<enter>"},
      {"\r\n", "<enter>"},
      {std::string("\r\0", 2), "<enter>"},
      {"\n", "<enter>"},
      {"\r\r", "<enter><enter>"},
      {"\x7f\x08", "<bs><bs>"},
      // Cursor and editing keys in their xterm, VT and rxvt forms.
      {"\x1b[D\x1b[C\x1b[H\x1b[F", "<left><right><home><end>"},
      {"\x1bOD\x1bOC\x1bOH\x1bOF", "<left><right><home><end>"},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[3~", "<home><home><end><end><del>"},
      {"\x1b[1;5C", "<right>"},  // Ctrl-Right
      // Keys that mean nothing in a field leave no trace.
      {"\x1b[A\x1b[B\x1bOP\x1b[15~\x1b[2~\x1b[5~", ""},
      {"\t\x01\x03\x1a", ""},
      // ESC and one byte is a sequence of its own (and what Alt sends):
      // both go. A lone ESC before a control byte or another ESC goes alone.
      {"\x1bxbc", "bc"},
      {"\x1b"
       "7\x1b"
       "8\x1b=\x1b"
       "c",
       ""},
      {"\x1b\x1b[D", "<left>"},
      {"\x1b\r", "<enter>"},
      {"\x1b\x7f", "<bs>"},
      {"\x1b(Bok\x1b#8", "ok"},  // ESC, intermediates, final
      // Control strings up to ST or BEL, however long.
      {"a\x1b]0;title\x07"
       "b",
       "ab"},
      {"a\x1bP$q\x1b\\b\x1b_x\x1b\\\x1b^y\x07", "ab"},
      {"\x1b]0;" + std::string(500, 't') + "\x1b\\z", "z"},
      {"\x1b]0;t\x1b[C", "<right>"},  // ESC in a string starts anew
      {"\x1b]0;t\r", "<enter>"},      // Enter always ends a field
      // A sequence broken by a control byte: the byte still counts, but
      // CAN and SUB only cancel it.
      {"\x1b[1\r", "<enter>"},
      {"\x1b[1\x18"
       "a\x1b[\x1a"
       "b",
       "ab"},
      // SS3 with parameters, as older xterms send modified keys.
      {"\x1bO5Cz", "<right>z"},
      // However many parameters, the sequence goes whole.
      {"\x1b[" + std::string(40, '1') + "Dz", "<left>z"},
      {"\x1b[<64;1234;567Mz", "z"},  // a mouse report
      // UTF-8 to code page 437; what has no form there is refused.
      {"Stra\xC3\x9F"
       "e",
       "Stra\xE1"
       "e"},
      {"\xE2\x94\x80", "\xC4"},
      {"\xE2\x82\xAC", "<beep>"},      // euro sign
      {"\xF0\x9F\x98\x80", "<beep>"},  // emoji
      {"\xC2\xA0", "<beep>"},          // no-break space
      {"\xC2\x85", "<beep>"},          // C1 control
      {"\xC3"
       "a",
       "<beep>a"},
      {"\xC3\x1b[D", "<beep><left>"},
      {"\xFF", "<beep>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.bytes));
    EXPECT_EQ(Visible(Keys(c.bytes)), Visible(c.keys));
  }
}

TEST(KeyDecoderTest, Cp437TerminalSendsBytesAsTheyAre) {
  EXPECT_EQ(Visible(Keys("Stra\xE1"
                         "e\xC4",
                         true)),
            Visible("Stra\xE1"
                    "e\xC4"));
  EXPECT_EQ(Keys("\xFF", true), "<beep>");
  EXPECT_EQ(Keys("\x1b[D", true), "<left>");
}

TEST(KeyDecoderTest, ASequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder d(false);
  std::vector<Key> keys;
  for (char c : std::string("\x1b[3")) d.Feed(static_cast<uint8_t>(c), keys);
  EXPECT_TRUE(keys.empty());
  d.Feed('~', keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].kind, KeyKind::kDelete);
}

}  // namespace
}  // namespace nuvarion::board
