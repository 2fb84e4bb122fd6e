#include "messaging/welcome_template.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using platform::TextFile;
using testing::TempDir;
using testing::Visible;

ExpansionValues Values() {
  ExpansionValues v;
  v.caller_name = "Jo Caller";
  v.sysop_name = "Alex Sysop";
  v.level = 20;
  v.exp_level = -5;
  v.exp_day = 5;
  v.exp_month = 3;
  v.exp_year = 96;
  v.date_format = 0;
  return v;
}

// Expands `bytes` as a template file and returns the raw bytes written.
std::string Expand(const std::string& bytes, const ExpansionValues& v,
                   const LimitsLookup& limits) {
  TempDir dir;
  dir.Write("T.TXT", bytes);
  TextFile in, out;
  EXPECT_TRUE(in.Open(dir.path() + "T.TXT", TextFile::Mode::kRead));
  EXPECT_TRUE(out.Open(dir.path() + "OUT", TextFile::Mode::kWrite));
  ExpandTemplate(in, out, v, limits);
  EXPECT_TRUE(out.Close());
  return dir.Read("OUT");
}

const LimitsLookup kNoLimits = [](LevelLimits&) { return false; };
const LimitsLookup kLimits = [](LevelLimits& l) {
  l = {60, -2000};
  return true;
};

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

class ExpandTemplateTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExpandTemplateTest, WritesWhatTheCodesStandFor) {
  const Case& c = GetParam();
  EXPECT_EQ(Visible(Expand(c.in, Values(), kLimits)), Visible(c.out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTemplateTest,
    ::testing::Values(
        Case{"Empty", "", ""},
        Case{"PlainTextLineEndsBecomeCrLf", "a\nb\r\nc\rd\r\n",
             "a\r\nb\r\nc\rd\r\n"},
        Case{"EveryCode", "~N|~S|~L|~X|~E|~T|~K|~~",
             "Jo Caller|Alex Sysop|20|-5|03/05/96|60|-2000|~"},
        Case{"DoubledTildeIsOneTilde", "a~~b~~~~", "a~b~~"},
        Case{"LowerCaseLetterIsNoCode", "x~ny~sz", "xyz"},
        Case{"UnknownPairVanishes", "1~Q2~ 3~%d4%s", "123d4%s"},
        Case{"TrailingTildeDropped", "end~", "end"},
        Case{"TildeEatsTheLineEnd", "one~\r\ntwo~\ntwo\n", "onetwotwo\r\n"},
        Case{"TildeBeforeCtrlZ", "a~\x1A~N", "a"},
        Case{"CtrlZEndsTheTemplate", "~N\x1A~S", "Jo Caller"},
        Case{"HighBytesPass", "\xC9\xCD~N\xBB", "\xC9\xCDJo Caller\xBB"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ExpandTemplate, DateFollowsTheCallersFormat) {
  struct {
    uint8_t format, day, month, year;
    const char* out;
  } cases[] = {
      {0, 5, 3, 96, "03/05/96"},    {1, 5, 3, 96, "96/03/05"},
      {2, 5, 3, 96, "05/03/96"},    {3, 5, 3, 96, ""},
      {255, 5, 3, 96, ""},          {0, 0, 0, 0, "00/00/00"},
      {1, 0, 0, 0, "00/00/00"},     {2, 0, 0, 0, "00/00/00"},
      {0, 28, 2, 126, "02/28/126"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Visible(c.out) + " format " +
                 std::to_string(c.format));
    ExpansionValues v = Values();
    v.date_format = c.format;
    v.exp_day = c.day;
    v.exp_month = c.month;
    v.exp_year = c.year;
    EXPECT_EQ(Expand("[~E]~N", v, kLimits),
              std::string("[").append(c.out).append("]Jo Caller"));
  }
}

TEST(ExpandTemplate, LimitsAreLookedUpForEachCodeAndMissingOnesShowDashes) {
  EXPECT_EQ(Expand("~T/~K ~N", Values(), kNoLimits), "--/-- Jo Caller");
  int lookups = 0;
  const LimitsLookup counting = [&](LevelLimits& l) {
    l = {static_cast<int16_t>(++lookups), 0};
    return true;
  };
  EXPECT_EQ(Expand("~T~T~K~T", Values(), counting), "1204");
  EXPECT_EQ(lookups, 4);
}

TEST(ExpandTemplate, CodesAndLineEndsSplitAcrossReadChunks) {
  // The chunk the expander reads is 64 KiB: put a tilde, and a CR, at its
  // last byte, and check a long line without any line end at all.
  const size_t kChunk = 64 * 1024;
  const std::string fill(kChunk - 1, 'a');
  EXPECT_EQ(Expand(fill + "~N.", Values(), kLimits), fill + "Jo Caller.");
  EXPECT_EQ(Expand(fill + "\r\nb", Values(), kLimits), fill + "\r\nb");
  EXPECT_EQ(Expand(fill + "~\r\nb", Values(), kLimits), fill + "b");
  const std::string line(3 * kChunk + 17, 'x');
  EXPECT_EQ(Expand(line + "~~" + line, Values(), kLimits), line + "~" + line);
}

}  // namespace
}  // namespace nuvarion
