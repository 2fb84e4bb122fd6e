#include "sysop/problems.h"

#include <gtest/gtest.h>

namespace nuvarion::sysop {
namespace {

const std::vector<std::string> kFiles = {"board.ini", "NUVARION.INI",
                                         "NUVDEU.INI"};

TEST(ProblemsTest, TextListsEachProblemWithFileAndLineThenCounts) {
  std::vector<Problem> problems = {
      {Severity::kWarning, "NUVDEU.INI", 3, "ANSI1",
       "ANSI1 screen X is missing."},
      {Severity::kWarning, "NUVARION.INI", 40, "length1", "length1 is 30."},
      {Severity::kError, "NUVDEU.INI", 0, "MSGTO", "MSGTO is not set."},
      {Severity::kWarning, "NUVARION.INI", 7, "CTIY", "\"CTIY\" is not a key."},
  };
  SortWorstFirst(problems, kFiles);
  EXPECT_EQ(FormatText(problems, kFiles),
            "error    NUVDEU.INI: MSGTO is not set.\n"
            "warning  NUVARION.INI line 7: \"CTIY\" is not a key.\n"
            "warning  NUVARION.INI line 40: length1 is 30.\n"
            "warning  NUVDEU.INI line 3: ANSI1 screen X is missing.\n"
            "1 error, 3 warnings in board.ini, NUVARION.INI and NUVDEU.INI.\n");
  EXPECT_EQ(FormatText({}, kFiles),
            "No problems found in board.ini, NUVARION.INI and NUVDEU.INI.\n");
}

TEST(ProblemsTest, JsonEscapesWhatCameFromTheFiles) {
  const std::vector<Problem> problems = {
      {Severity::kError, "NUVARION.INI", 12, "MSGTYPE",
       "MSGTYPE \"L\\\x01\" f\xC3\xBCr\tx."},
  };
  EXPECT_EQ(
      FormatJson(problems, {"NUVARION.INI"}),
      "{\"files\":[\"NUVARION.INI\"],\"errors\":1,\"warnings\":0,\"problems\":["
      "{\"severity\":\"error\",\"file\":\"NUVARION.INI\",\"line\":12,"
      "\"key\":\"MSGTYPE\",\"text\":\"MSGTYPE \\\"L\\\\\\u0001\\\" "
      "f\xC3\xBCr\\tx.\"}]}\n");
}

// Escapes at the start, in the middle and at the end of a field, alone and
// side by side, with the text between them kept whole.
TEST(ProblemsTest, JsonStringEscapesEveryByteThatNeedsIt) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"\"at start", "\"\\\"at start\""},
      {"at end\\", "\"at end\\\\\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"\x7F\x1F\x01", "\"\\u007f\\u001f\\u0001\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"\xC3\xBC \x80\xFF", "\"\xC3\xBC \x80\xFF\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(JsonString(c.in), c.out);
  }
}

// Long fields are scanned several bytes at a step: every byte value at
// every place of a field longer than one step comes out as JSON writes it.
TEST(ProblemsTest, JsonStringEscapesAnyByteAtAnyPlaceOfALongField) {
  auto escaped = [](unsigned char c) -> std::string {
    switch (c) {
      case '"':
        return "\\\"";
      case '\\':
        return "\\\\";
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
    }
    if (c < 0x20 || c == 0x7F) {
      const char* hex = "0123456789abcdef";
      return std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    }
    return std::string(1, static_cast<char>(c));
  };
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 19; ++at) {
      std::string in(19, 'a');
      in[at] = static_cast<char>(c);
      const std::string want = "\"" + std::string(at, 'a') +
                               escaped(static_cast<unsigned char>(c)) +
                               std::string(18 - at, 'a') + "\"";
      ASSERT_EQ(JsonString(in), want) << "byte " << c << " at " << at;
    }
  }
}

}  // namespace
}  // namespace nuvarion::sysop
