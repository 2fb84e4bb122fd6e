#include "account/level.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using host::DateRecord;
using host::UserRecord;
using testing::ScriptedHost;

constexpr char kBase[] = "/sys/NUVARION";
constexpr char kLanguage[] = "/sys/NUVDEU";

// Remembers the level the record holds when the host is told of a change.
class LevelHost : public ScriptedHost {
 public:
  void LevelChanged() override {
    ScriptedHost::LevelChanged();
    level_seen = user.Level();
  }
  int level_seen = -999;
};

class UpgradeLevelTest : public ::testing::Test {
 protected:
  UpgradeLevelTest() {
    m.BaseIni = kBase;
    m.ActiveIni = kLanguage;
    host.date = {15, 6, 126};
    host.user.SetLevel(5);
    host.user.SetExpLevel(3);
    before = host.user;
  }
  void Upgrade() {
    auto bound = host.Bind();
    UpgradeLevel(m);
  }
  std::string ExpDate() const {
    return std::to_string(host.user.Byte(UserRecord::kExpDayOffset)) + "." +
           std::to_string(host.user.Byte(UserRecord::kExpMonthOffset)) + "." +
           std::to_string(host.user.Byte(UserRecord::kExpYearOffset));
  }
  LevelHost host;
  Module m;
  UserRecord before;
};

TEST_F(UpgradeLevelTest, KeysComeOnlyFromNuvarionIniNeverFromTheActiveFile) {
  host.ini[kLanguage] = {
      {"TOLEVEL", "99"}, {"EXPLEVEL", "98"}, {"EXPDATE", "3"}};
  Upgrade();
  EXPECT_EQ(host.user, before);
  EXPECT_EQ(host.Count("LevelChanged"), 0);
  std::vector<testing::Call> expected = {{"ReadIni", {kBase, "TOLEVEL", "5"}},
                                         {"ReadIni", {kBase, "EXPLEVEL", "5"}},
                                         {"ReadIni", {kBase, "EXPDATE", "2"}}};
  EXPECT_EQ(host.calls, expected);
}

TEST_F(UpgradeLevelTest, NewLevelIsStoredBeforeTheHostIsTold) {
  host.ini[kBase] = {{"TOLEVEL", "20"}, {"EXPLEVEL", "10"}, {"EXPDATE", "3"}};
  Upgrade();
  EXPECT_EQ(host.user.Level(), 20);
  EXPECT_EQ(host.level_seen, 20);
  ASSERT_EQ(host.calls.size(), 4u);
  EXPECT_EQ(host.calls[1].op, "LevelChanged");  // right after TOLEVEL
  EXPECT_EQ(host.user.ExpLevel(), 10);
  EXPECT_EQ(ExpDate(), "15.9.126");
  // Nothing else in the record moved.
  UserRecord expected = before;
  expected.SetLevel(20);
  expected.SetExpLevel(10);
  expected.SetByte(UserRecord::kExpDayOffset, 15);
  expected.SetByte(UserRecord::kExpMonthOffset, 9);
  expected.SetByte(UserRecord::kExpYearOffset, 126);
  EXPECT_EQ(host.user, expected);
}

TEST_F(UpgradeLevelTest, EachKeyActsAlone) {
  host.ini[kBase] = {{"EXPLEVEL", "10"}, {"EXPDATE", "0"}};
  Upgrade();
  EXPECT_EQ(host.user.Level(), 5);
  EXPECT_EQ(host.Count("LevelChanged"), 0);
  EXPECT_EQ(host.user.ExpLevel(), 10);
  EXPECT_EQ(ExpDate(), "15.6.126");

  host.ini[kBase] = {{"TOLEVEL", "abc"}};
  host.calls.clear();
  Upgrade();
  EXPECT_EQ(host.user.Level(), 0);  // lower than before, and not a number
  EXPECT_EQ(host.Count("LevelChanged"), 1);
}

TEST_F(UpgradeLevelTest, ExpirationMonthsFromTheIniUseEveryDigitAndSign) {
  for (auto [value, date] : {std::pair{"99", "15.9.134"},
                             {"-9", "15.9.125"},
                             {"12", "15.6.127"},
                             {"1x", "15.7.126"}}) {
    SCOPED_TRACE(value);
    host.ini[kBase] = {{"EXPDATE", value}};
    Upgrade();
    EXPECT_EQ(ExpDate(), date);
  }
}

struct MonthsCase {
  DateRecord today;
  int months;
  DateRecord until;
};

TEST(AddMonths, CarriesYearsAndKeepsTheDayInsideTheMonth) {
  const MonthsCase cases[] = {
      {{15, 6, 126}, 0, {15, 6, 126}},
      {{15, 7, 126}, 6, {15, 1, 127}},
      {{10, 12, 126}, 12, {10, 12, 127}},
      {{31, 1, 26}, 1, {28, 2, 26}},  // 2026: no leap year
      {{31, 1, 24}, 1, {29, 2, 24}},  // 2024
      {{31, 1, 0}, 1, {29, 2, 0}},    // 2000
      {{31, 1, 97}, 1, {28, 2, 97}},  // 1997
      {{31, 1, 96}, 1, {29, 2, 96}},  // 1996
      {{31, 3, 126}, 1, {30, 4, 126}},
      {{31, 8, 126}, 6, {28, 2, 127}},
      {{1, 1, 126}, 25, {1, 2, 128}},
      {{20, 11, 126}, 99, {20, 2, 135}},
      {{15, 1, 126}, -1, {15, 12, 125}},
      {{31, 5, 126}, -3, {28, 2, 126}},
      {{15, 3, 126}, -27, {15, 12, 123}},
      {{15, 6, 126}, 1200, {15, 6, 226}},
      {{15, 6, 250}, 120, {31, 12, 255}},  // past the year byte: its last day
      {{15, 6, 2}, -120, {1, 1, 0}},
  };
  for (const MonthsCase& c : cases) {
    SCOPED_TRACE(
        std::to_string(c.today.day) + "." + std::to_string(c.today.month) +
        "." + std::to_string(c.today.year) + " + " + std::to_string(c.months));
    const DateRecord got = AddMonths(c.today, c.months);
    EXPECT_EQ(got.day, c.until.day);
    EXPECT_EQ(got.month, c.until.month);
    EXPECT_EQ(got.year, c.until.year);
  }
}

}  // namespace
}  // namespace nuvarion
