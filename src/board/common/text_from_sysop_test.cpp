#include "board/common/text_from_sysop.h"

#include <gtest/gtest.h>

#include "board/common/cp437_case.h"
#include "board/config/ini_file.h"
#include "platform/text_file.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

TEST(SysopText, WholeFileDecidesTheEncoding) {
  const struct {
    const char* bytes;
    const char* cp437;
  } cases[] = {
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"Stra\xC3\x9F"
       "e\r\n",
       "Stra\xE1"
       "e\r\n"},                                       // UTF-8
      {"J\x81rgen\r\n", "J\x81rgen\r\n"},              // code page 437
      {"\xC3\xA4 then \x84", "\xC3\xA4 then \x84"},    // one stray byte
      {"\xC3\x9F\xC3", "\xC3\x9F\xC3"},                // cut short
      {"\xEF\xBB\xBFKey=\xC3\xBC", "Key=\x81"},        // mark dropped
      {"K\xC3\xBC\x1A\xFF SAUCE", "K\x81"},            // after Ctrl-Z
      {"\x1b[1m\xE2\x94\x80\x01", "\x1b[1m\xC4\x01"},  // controls kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SysopTextToCp437(c.bytes), c.cp437);
  }
}

// The decision steps over ASCII eight bytes at a time: a character, a stray
// byte or a cut at each place in and around those steps, and a text fed in
// pieces that cut a character, decide as a byte-at-a-time reading would.
TEST(SysopText, EveryPlaceOfANonAsciiByteIsSeen) {
  const struct {
    const char* what;
    std::string inner;
    bool utf8;
  } kinds[] = {
      {"a character", "\xC3\xBC", true},
      {"a stray byte", "\x81", false},
      {"a lead byte and ASCII", "\xC3x", false},
      {"a three-byte character", "\xE2\x94\x80", true},
  };
  for (const auto& k : kinds) {
    for (size_t at = 0; at <= 19; ++at) {
      SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(at));
      const std::string text =
          std::string(at, 'a') + k.inner + std::string(19 - at, 'b');
      EXPECT_EQ(IsUtf8Text(text), k.utf8);
      for (size_t cut = 0; cut <= text.size(); ++cut) {
        Utf8TextDetector detector;
        detector.Feed(std::string_view(text).substr(0, cut));
        detector.Feed(std::string_view(text).substr(cut));
        EXPECT_EQ(detector.IsUtf8(), k.utf8) << "cut at " << cut;
      }
    }
  }
  // A character cut short at the very end, after a run of whole words.
  EXPECT_FALSE(IsUtf8Text(std::string(16, 'a') + "\xC3"));
  EXPECT_FALSE(IsUtf8Text(std::string(24, 'a')));  // ASCII alone is not
}

// The files a sysop really has, of both kinds: a few box-drawing bytes that
// happen to be valid UTF-8 stay code page 437 art; UTF-8 text stays UTF-8
// even when its only letters read as box pairs in code page 437.
TEST(SysopText, ArtStaysArtAndUtf8StaysUtf8) {
  const struct {
    const char* name;
    const char* bytes;
    bool utf8;
  } files[] = {
      // Code page 437.
      {"welcome template with a corner and a bar", "Hi ~N \xDA\xB3 end\r\n",
       false},
      {"two art pairs on their own line", "\xDA\xB3\xC0\xB3\r\nText\r\n",
       false},
      {"a box", "\xDA\xC4\xC4\xBF\r\n\xB3  \xB3\r\n\xC0\xC4\xC4\xD9\r\n",
       false},
      {"a shaded bar", "\xB0\xB1\xB2\xDB Loading\r\n", false},
      {"a German DOS file",
       "Gr\x81\xE1"
       "e aus M\x81nchen\r\n",
       false},
      {"ANSI art with colours", "\x1b[1;34m\xC9\xCD\xCD\xBB\x1b[0m\r\n", false},
      // UTF-8.
      {"a sysop's name", "SysopName = J\xC3\xB6rg\r\n", true},
      {"a word starting with \xC3\x9C",
       "\xC3\x9C"
       "ber uns\r\n",
       true},
      {"an accented letter", "Caf\xC3\xA9\r\n", true},
      {"box drawing written in UTF-8", "\xE2\x94\x8C\xE2\x94\x82\r\n", true},
      {"a degree sign",
       "20\xC2\xB0"
       "C\r\n",
       true},
      {"a path", "WelcomeMsgFile=..\\t\xC3\xA9xt\\WELCOME.TXT\r\n", true},
      {"only a byte-order mark", "\xEF\xBB\xBFKey=Value\r\n", true},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(IsUtf8Text(f.bytes), f.utf8);
    // Fed byte by byte, as a file read in pieces is.
    Utf8TextDetector detector;
    for (const char* p = f.bytes; *p != '\0'; ++p)
      detector.Feed(std::string_view(p, 1));
    EXPECT_EQ(detector.IsUtf8(), f.utf8);
  }
  EXPECT_EQ(SysopTextToCp437("Hi ~N \xDA\xB3 end"), "Hi ~N \xDA\xB3 end");
}

TEST(SysopText, CharactersWithoutCodePage437FormAreNamedByLine) {
  std::vector<UnmappedChar> unmapped;
  EXPECT_EQ(SysopTextToCp437("\xC3\xA4\r\nx\r\n5 \xE2\x82\xAC\r\n", &unmapped),
            "\x84\r\nx\r\n5 ?\r\n");
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(unmapped[0].line, 3);
  EXPECT_EQ(unmapped[0].utf8, "\xE2\x82\xAC");
}

TEST(SysopText, StreamFinishesACharacterCutBetweenPieces) {
  Utf8ToCp437Stream stream;
  std::string out;
  stream.Convert("a\xC3", out);
  stream.Convert(
      "\xBC"
      "b",
      out);
  EXPECT_EQ(out,
            "a\x81"
            "b");
}

// The module's own reads of a sysop's file, through the text layer: ASCII
// goes past as stored until the first other byte, where the whole file is
// decided. Long ASCII openings cross the text layer's 64 KiB reads.
TEST(SysopTextReads, TheModuleReadsWhatTheWholeFileDecides) {
  const std::string opening(70000, 'a');
  const struct {
    const char* what;
    std::string stored;
    std::string read;
  } cases[] = {
      {"ASCII alone", opening + "\r\nend", opening + "\nend"},
      {"UTF-8 after a long opening", opening + "J\xC3\xBCrgen",
       opening + "J\x81rgen"},
      {"code page 437 art after a long opening",
       opening + "\xDA\xC4\xBF J\x81rgen", opening + "\xDA\xC4\xBF J\x81rgen"},
      {"UTF-8 decided by a character far after art-like pairs",
       "\xE2\x94\x8C" + opening + "J\xC3\xBCrgen",
       "\xDA" + opening + "J\x81rgen"},
      {"a mark at the start is dropped", "\xEF\xBB\xBFJ\xC3\xBCrgen",
       "J\x81rgen"},
      {"a mark after text is no mark", "ab\xEF\xBB\xBF\xC3\xBC", "ab?\x81"},
      {"after Ctrl-Z nothing counts", opening + "\x1A\xC3\xBC", opening},
  };
  testing::TempDir dir;
  dir.Write("work/.keep", "");
  const SysopTextReads reads(dir.path() + "work");
  for (const auto& c : cases) {
    dir.Write("TEXT.TXT", c.stored);
    platform::TextFile in;
    ASSERT_TRUE(
        in.Open(dir.path() + "TEXT.TXT", platform::TextFile::Mode::kRead))
        << c.what;
    std::string got;
    char buffer[4096];
    for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;)
      got.append(buffer, n);
    // The openings are long: a difference is shown by its ends.
    auto ends = [](const std::string& t) {
      return t.size() <= 40 ? t
                            : t.substr(0, 8) + "..." + t.substr(t.size() - 24);
    };
    EXPECT_EQ(ends(got), ends(c.read)) << c.what;
    EXPECT_EQ(got.size(), c.read.size()) << c.what;
    ASSERT_TRUE(
        in.Open(dir.path() + "TEXT.TXT", platform::TextFile::Mode::kRead));
    got.clear();
    for (int ch = in.GetChar(); !in.AtEnd(); ch = in.GetChar())
      got += static_cast<char>(ch);
    EXPECT_EQ(ends(got), ends(c.read)) << c.what << ", a character at a time";
  }
  // A file of the node's own (the run's MSGTMP) is read as stored.
  dir.Write("work/MSGTMP", "J\xC3\xBCrgen");
  platform::TextFile own;
  ASSERT_TRUE(
      own.Open(dir.path() + "work/MSGTMP", platform::TextFile::Mode::kRead));
  char buffer[64];
  EXPECT_EQ(std::string(buffer, own.Read(buffer, sizeof buffer)),
            "J\xC3\xBCrgen");
}

TEST(IniComments, AfterWhiteSpaceInBoardIni) {
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"Kind = local ; local, echo or net", "local"},
      {"Log = system.log\t; relative to DIR", "system.log"},
      {"Name = ; nothing", ""},
      {"Name = A;B", "A;B"},
      {"Name = A ;", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    IniFile ini = IniFile::Parse(c.line, IniFile::Comments::kAfterWhiteSpace);
    ASSERT_EQ(ini.entries().size(), 1u);
    EXPECT_EQ(ini.entries()[0].value, c.value);
  }
  // The module's INI files keep the whole value.
  EXPECT_EQ(IniFile::Parse("q=a ; b").entries()[0].value, "a ; b");
}

TEST(Cp437Case, LettersWithBothForms) {
  // lower, upper, as code page 437 numbers them
  const unsigned char pairs[][2] = {
      {'a', 'A'},   {'z', 'Z'},   {0x87, 0x80}, {0x81, 0x9A},
      {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92},
      {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(static_cast<int>(p[0]));
    EXPECT_EQ(static_cast<unsigned char>(Cp437Upper(static_cast<char>(p[0]))),
              p[1]);
    EXPECT_EQ(static_cast<unsigned char>(Cp437Lower(static_cast<char>(p[1]))),
              p[0]);
  }
  // One form only: ß, â, á, ÿ, digits and box lines stay.
  for (int c : {0xE1, 0x83, 0xA0, 0x98, 0x35, 0xC4}) {
    EXPECT_EQ(Cp437Upper(static_cast<char>(c)), static_cast<char>(c));
    EXPECT_EQ(Cp437Lower(static_cast<char>(c)), static_cast<char>(c));
  }
}

}  // namespace
}  // namespace nuvarion::board
