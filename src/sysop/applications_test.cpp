// The sysop's block of one application: the answers in one column, as wide
// as the widest question is shown.
#include "sysop/applications.h"

#include <gtest/gtest.h>

namespace nuvarion::sysop {
namespace {

TEST(ApplicationText, AnswersLineUpBehindTheWidestQuestionAsShown) {
  const struct {
    const char* name;
    std::vector<AnswerLine> lines;
    bool printable_ascii;  // what the export says of the lines
    std::string shown;     // the lines of the block
  } cases[] = {
      {"printable ASCII",
       {{"Name", "Ann"}, {"City of birth", "Oslo"}, {"Nothing", ""}},
       true,
       "  Name:          Ann\n"
       "  City of birth: Oslo\n"
       "  Nothing:\n"},
      // A control byte is shown as four columns, a two-byte character as
      // one; the answers' control bytes are escaped too.
      {"controls and UTF-8",
       {{"Tab\there", "x"},
        {"Stra\xC3\x9F"
         "e",
         "\x1b[2J"},
        {"C1\xC2\x9B", "y"}},
       false,
       "  Tab\\x09here: x\n"
       "  Stra\xC3\x9F"
       "e:      \\x1b[2J\n"
       "  C1\\x9b:      y\n"},
      {"one question", {{"Q", "a"}}, true, "  Q: a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head =
        "Ann \\x07Caller  2026-01-02 03:04:05\n  reached the sysop\n";
    ApplicationView v;
    v.caller =
        "Ann \x07"
        "Caller";
    v.date = "2026-01-02 03:04:05";
    v.status = kReachedSysop;
    v.lines = c.lines;
    // Text that is printable ASCII comes out the same whether the export
    // said so or not.
    for (bool said : {false, c.printable_ascii}) {
      v.printable_ascii = said;
      std::string out;
      AppendApplicationText(out, v);
      EXPECT_EQ(out, head + c.shown) << "printable_ascii " << said;
    }
    // An application kept in bad mail is written alike.
    Application kept;
    kept.caller = v.caller;
    kept.date = v.date;
    kept.status = kReachedSysop;
    for (const auto& [q, a] : c.lines)
      kept.lines.push_back({std::string(q), std::string(a)});
    std::string out;
    AppendApplicationText(out, kept);
    EXPECT_EQ(out, head + c.shown);
  }
}

}  // namespace
}  // namespace nuvarion::sysop
