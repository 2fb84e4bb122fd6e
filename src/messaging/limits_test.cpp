#include "messaging/limits.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::ScriptedHost;
using testing::TempDir;

std::string Record(uint16_t level, int16_t t, int16_t k) {
  std::string r(kLimitsRecordSize, '\x55');
  auto put = [&](size_t at, uint16_t v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>(v >> 8);
  };
  put(0, level);
  put(2, static_cast<uint16_t>(t));
  put(4, static_cast<uint16_t>(k));
  return r;
}

struct LimitsCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no LIMITS.PRO
  int16_t level;
  bool found;
  int16_t t, k;
};

class FindLevelLimitsTest : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(FindLevelLimitsTest, FindsTheFirstWholeRecordOfTheCallersLevel) {
  const LimitsCase& c = GetParam();
  TempDir sys;
  if (c.file) sys.Write("LIMITS.PRO", *c.file);
  ScriptedHost host;
  host.records.system_dir = sys.path();
  host.user.SetLevel(c.level);
  auto bound = host.Bind();
  Module m;
  ASSERT_EQ(FindLevelLimits(m), c.found);
  if (c.found) {
    EXPECT_EQ(LimitT(m), c.t);
    EXPECT_EQ(LimitK(m), c.k);
  }
  EXPECT_TRUE(host.calls.empty());  // nothing shown, nothing logged
}

const std::string kTwo = Record(10, 30, 500) + Record(20, 60, -2);

// Records of other levels, enough to fill several read blocks.
std::string Others(int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += Record(static_cast<uint16_t>(1000 + i % 7), 1, 1);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLevelLimitsTest,
    ::testing::Values(
        LimitsCase{"Missing", std::nullopt, 10, false, 0, 0},
        LimitsCase{"Empty", "", 10, false, 0, 0},
        LimitsCase{"FirstRecord", kTwo, 10, true, 30, 500},
        LimitsCase{"SecondRecordSignedValue", kTwo, 20, true, 60, -2},
        LimitsCase{"NoRecordForLevel", kTwo, 30, false, 0, 0},
        // The fragment holds a matching level and values, but is not whole.
        LimitsCase{"TrailingFragmentIgnored",
                   kTwo + Record(30, 1, 1).substr(0, 27), 30, false, 0, 0},
        LimitsCase{"MatchBeforeFragment", kTwo + "\x1E", 20, true, 60, -2},
        LimitsCase{"DuplicateLevelFirstWins",
                   Record(5, 1, 2) + Record(20, 7, 8) + Record(20, 9, 9), 20,
                   true, 7, 8},
        LimitsCase{"NegativeLevelMatchesItsWord", Record(0xFFFF, 3, 4), -1,
                   true, 3, 4},
        // A level word whose low byte matches another level's: the whole
        // word counts.
        LimitsCase{"LowByteAloneNoMatch", Record(0x010A, 5, 5), 10, false, 0,
                   0},
        LimitsCase{"MatchFarIntoALargeFile", Others(9999) + Record(20, 61, 62),
                   20, true, 61, 62},
        LimitsCase{"LargeFileEndingInAFragment",
                   Others(5000) + Record(20, 1, 1).substr(0, 20), 20, false, 0,
                   0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FindLevelLimits, FindsTheFileWhateverTheLetterCaseOfItsName) {
  TempDir sys;
  sys.Write("limits.pro", Record(10, 30, 500));
  ScriptedHost host;
  host.records.system_dir = sys.path();
  host.user.SetLevel(10);
  auto bound = host.Bind();
  Module m;
  ASSERT_TRUE(FindLevelLimits(m));
  EXPECT_EQ(LimitK(m), 500);
}

TEST(FindLevelLimits, ReadsTheFileAndTheLevelAfreshOnEveryCall) {
  TempDir sys;
  sys.Write("LIMITS.PRO", Record(10, 30, 500));
  ScriptedHost host;
  host.records.system_dir = sys.path();
  host.user.SetLevel(10);
  auto bound = host.Bind();
  Module m;
  ASSERT_TRUE(FindLevelLimits(m));
  sys.Write("LIMITS.PRO", Record(10, 45, 900));
  ASSERT_TRUE(FindLevelLimits(m));
  EXPECT_EQ(LimitT(m), 45);
  host.user.SetLevel(11);
  EXPECT_FALSE(FindLevelLimits(m));
}

}  // namespace
}  // namespace nuvarion
