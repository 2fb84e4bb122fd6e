// The word-at-a-time byte tests against the plain byte-by-byte answer.
#include "board/common/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace nuvarion::board {
namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool MayBeginControl(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == 0xC2;
}

// Every byte value at every place of texts of every length up to three
// words: the short ones are read as overlapping halves or repeated bytes,
// the long ones end with a word that overlaps the one before. The byte
// before and after the text is one the test marks, and must not count.
TEST(ByteScan, AnyByteFindsOneMarkedByteAnywhereAndNothingOutside) {
  const struct {
    const char* name;
    bool (*marked)(unsigned char);
    bool (*test)(std::string_view);
  } tests[] = {
      {"not printable ASCII", [](unsigned char c) { return !Printable(c); },
       [](std::string_view s) { return AnyByte(s, kNotPrintableAscii); }},
      {"may begin a control", MayBeginControl,
       [](std::string_view s) { return AnyByte(s, kMayBeginControl); }},
  };
  for (const auto& t : tests) {
    SCOPED_TRACE(t.name);
    for (size_t size = 0; size <= 24; ++size) {
      // 0x1F around the text: marked by both tests.
      std::string buffer = "\x1F" + std::string(size, 'a') + "\x1F";
      const std::string_view text(buffer.data() + 1, size);
      EXPECT_FALSE(t.test(text)) << "clean, size " << size;
      for (size_t at = 0; at < size; ++at) {
        for (int c = 0; c < 256; ++c) {
          buffer[1 + at] = static_cast<char>(c);
          ASSERT_EQ(t.test(text), t.marked(static_cast<unsigned char>(c)))
              << "byte " << c << " at " << at << " of " << size;
        }
        buffer[1 + at] = 'a';
      }
    }
  }
}

// A borrow or carry out of a marked byte may mark the next one as well;
// a clean byte next to a clean one never is.
TEST(ByteScan, NeighboursOfTheLimitsAreNotMarked) {
  for (const char* clean : {" ~ ~ ~ ~ ", "~~~~~~~~~", "  ~~  ~~ ", "!}!}!}!}!"})
    EXPECT_FALSE(AnyByte(clean, kNotPrintableAscii)) << clean;
  for (const char* clean :
       {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3", "\xC1\xC3\x80\xFF "})
    EXPECT_FALSE(AnyByte(clean, kMayBeginControl)) << clean;
}

TEST(ByteScan, TrimSpacesRightDropsTheSpacesAtTheEndOnly) {
  for (size_t kept = 0; kept <= 20; ++kept) {
    for (size_t spaces = 0; spaces <= 20; ++spaces) {
      // A space inside the kept part stays, and so does 0xA0, a space but
      // for its top bit.
      std::string text(kept, 'x');
      if (kept >= 3) text[kept / 2] = ' ';
      if (kept >= 4) text[0] = '\xA0';
      const std::string padded = text + std::string(spaces, ' ');
      ASSERT_EQ(TrimSpacesRight(padded), text)
          << kept << " kept, " << spaces << " spaces";
    }
  }
}

// The first CR or LF from each start, in texts long enough for several
// steps of sixteen and a tail: against a plain search, with a CR or LF
// just past the range that must not count.
TEST(ByteScan, FindEitherFindsTheFirstOfTwoBytes) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      for (const char c : {'\r', '\n'}) {
        std::string text(size, 'x');
        text += '\n';  // past the range
        if (at < size) text[at] = c;
        if (at + 5 < size) text[at + 5] = c == '\r' ? '\n' : '\r';
        for (size_t from = 0; from <= size; from += 3) {
          size_t want = from;
          while (want < size && text[want] != '\r' && text[want] != '\n')
            ++want;
          EXPECT_EQ(FindEither(text.data(), from, size, '\r', '\n'), want)
              << "size " << size << ", at " << at << ", from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nuvarion::board
