#include "board/common/utf8.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::Visible;

TEST(Utf8DecoderTest, DecodesAndRejects) {
  struct Case {
    std::string bytes;
    std::string results;  // per byte: . more, c code point, x invalid, r retry
    char32_t last;        // code point of the last 'c'
  } cases[] = {
      {"A", "c", U'A'},
      {"\xC3\x9F", ".c", U'ß'},
      {"\xE2\x94\x80", "..c", U'─'},
      {"\xF0\x9F\x98\x80", "...c", 0x1F600},
      {"\xC0\xAF", "xx", 0},            // C0 never starts a sequence
      {"\xE0\x80\xAF", "..x", 0},       // overlong
      {"\xED\xA0\x80", "..x", 0},       // surrogate
      {"\xF4\x90\x80\x80", "...x", 0},  // above U+10FFFF
      {"\x80", "x", 0},                 // stray continuation
      {"\xF8", "x", 0},
      {"\xC3"
       "A",
       ".r", 0},  // cut short by a letter: retry it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.bytes));
    Utf8Decoder d;
    std::string got;
    char32_t last = 0;
    for (char b : c.bytes) {
      auto r = d.Feed(static_cast<uint8_t>(b));
      if (r == Utf8Decoder::Result::kCodePoint) last = d.code_point();
      got += r == Utf8Decoder::Result::kNeedMore    ? '.'
             : r == Utf8Decoder::Result::kCodePoint ? 'c'
             : d.retry()                            ? 'r'
                                                    : 'x';
    }
    EXPECT_EQ(got, c.results);
    EXPECT_EQ(last, c.last);
  }
}

// The whole-text form against the byte-at-a-time form: the same characters
// and the same rejections, however a text breaks.
TEST(NextUtf8Test, AgreesWithTheDecoderFedByteByByte) {
  struct Case {
    std::string bytes;
    std::u32string decoded;  // 0 for each rejected sequence
  } cases[] = {
      {"A\xC3\x9Fz", {U'A', U'ß', U'z'}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xC0\xAF", {0, 0}},  // C0 never starts a sequence
      {"\xE0\x80\xAF"
       "a",
       {0, U'a'}},                // overlong
      {"\xED\xA0\x80", {0}},      // surrogate
      {"\xF4\x90\x80\x80", {0}},  // above U+10FFFF
      {"\x80\xBF", {0, 0}},       // stray continuations
      {"\xC3"
       "A",
       {0, U'A'}},        // cut short by a letter
      {"\xE2\x94", {0}},  // cut short by the end
      {"\xE2\x94\xE2\x94\x80", {0, U'─'}},
      {"\xFF\xFE", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.bytes));
    std::u32string whole;
    for (size_t i = 0; i < c.bytes.size();) {
      const size_t before = i;
      whole += NextUtf8(c.bytes, i).value_or(0);
      ASSERT_GT(i, before);
    }
    EXPECT_EQ(whole, c.decoded);

    std::u32string streamed;
    Utf8Decoder d;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      switch (d.Feed(static_cast<uint8_t>(c.bytes[i]))) {
        case Utf8Decoder::Result::kNeedMore:
          break;
        case Utf8Decoder::Result::kCodePoint:
          streamed += d.code_point();
          break;
        case Utf8Decoder::Result::kInvalid:
          streamed += char32_t{0};
          if (d.retry()) --i;
          break;
      }
    }
    if (d.pending()) streamed += char32_t{0};
    EXPECT_EQ(streamed, c.decoded);
  }
}

}  // namespace
}  // namespace nuvarion::board
