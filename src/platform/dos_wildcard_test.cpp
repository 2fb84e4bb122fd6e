#include "platform/dos_wildcard.h"

#include <gtest/gtest.h>

namespace nuvarion::platform {
namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool match;
};

void ExpectCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(WildcardMatch(c->pattern, c->name), c->match)
        << "pattern \"" << c->pattern << "\" name \"" << c->name << "\"";
  }
}

// Each row with its near miss: the 8.3 find-first rules on POSIX names.
TEST(WildcardMatch, NameAndExtensionPartsAsFindFirstMatchesThem) {
  const Case cases[] = {
      // An empty extension: "RULES.*", "RULES." and "RULES" find "RULES".
      {"RULES.*", "RULES", true},
      {"RULES.*", "RULES.TXT", true},
      {"RULES.*", "RULESX", false},
      {"RULES.", "RULES", true},
      {"RULES.", "RULES.TXT", false},
      {"RULES", "rules", true},
      {"RULES", "rules.txt", false},
      {"RULES", "RULES.", true},
      // "?" is one character, or nothing at the end of a part.
      {"RULES?.TXT", "RULES.TXT", true},
      {"RULES?.TXT", "RULES1.TXT", true},
      {"RULES?.TXT", "RULES12.TXT", false},
      {"?.TXT", "AB.TXT", false},
      {"?.TXT", "A.TXT", true},
      {"R?LES.*", "rules.txt", true},
      {"R?LES.*", "rles.txt", false},
      {"*.T?T", "x.TXT", true},
      {"*.T?T", "x.TT", false},
      {"*.T?", "x.T", true},
      {"*.T?", "x.TXT", false},
      {"A??", "A", true},
      {"A?B", "A", false},
      // "*" takes the rest of its part; what follows it there is ignored.
      {"R*S.TXT", "RULEBOOK.TXT", true},
      {"R*S.TXT", "RULEBOOK.DOC", false},
      {"R*S.TXT", "X.TXT", false},
      {"a*b*c", "aXbY", true},
      {"*.TXT", "rules.txt", true},
      {"*.TXT", "rules.txt.bak", false},
      {"*.TXT", "rules.txt2", false},
      // Everything, and only names without an extension.
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*", "README", true},
      {"*", "a.b.c", true},
      {"R*", "RULES.TXT", true},
      {"R*", "INFO.TXT", false},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"*.", "README.", true},
      // Two dots: the extension is what follows the last one.
      {"*.c", "a.b.c", true},
      {"*.b", "a.b.c", false},
      {"a.*", "a.b.c", false},
      {"a.b.*", "a.b.c", true},
      {"a*.*", "a.b.c", true},
      {"A.B.C", "a.b.c", true},
      // Long POSIX names: the parts are matched whole, never cut to 8.3.
      {"*.HTML", "INDEX.HTML", true},
      {"RULEBOOK2024.TXT", "rulebook2024.txt", true},
      {"RULEBOOK.TXT", "RULEBOOK2024.TXT", false},
      {"????????.TXT", "RULEBOOK2024.TXT", false},
      {"????????????.TXT", "RULEBOOK2024.TXT", true},
      // Wildcards in the name are plain characters; other bytes as they are.
      {"*", "*notes", true},
      {"*.txt", "*x.txt", true},
      {"?", "*", true},
      {"A", "*", false},
      {"\xC3\x84.TXT", "\xC3\xA4.TXT", false},
      {"", "", true},
      {"", "a", false},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace nuvarion::platform
