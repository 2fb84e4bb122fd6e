#include "module_base/config_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messaging/limits.h"
#include "messaging/welcome_template.h"
#include "module_base/formats.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

// The key index as the questionnaire documents it, in reading order:
// name, numbered, characters kept, read from NUVARION.INI alone.
struct Row {
  const char* name;
  bool numbered;
  int limit;
  bool base;
};

constexpr Row kKeyIndex[] = {
    {"", false, 127, true},  // the caller's language name
    {"ANSI1", false, 9, false},
    {"MSGAREA", false, 5, false},
    {"MSGTO", false, 46, false},
    {"length", true, 3, false},
    {"inputmode", true, 3, false},
    {"question", true, 46, false},
    {"ForceAnswer", true, 4, false},
    {"BOOLQUESTION", false, 46, false},
    {"KALMIR", false, 5, false},
    {"binputmode", true, 3, false},
    {"blength", true, 3, false},
    {"bquestion", true, 46, false},
    {"bForceAnswer", true, 46, false},
    {"DPHONE", false, 2, false},
    {"FPHONE", false, 2, false},
    {"COMPANY", false, 2, false},
    {"COMMENT", false, 2, false},
    {"MSGTYPE", false, 9, false},
    {"RULESFILE", false, 46, false},
    {"RULESASK", false, 46, false},
    {"INFOFILE", false, 46, false},
    {"INFOASK", false, 46, false},
    {"ADDRESS1", false, 2, false},
    {"ADDRESS2", false, 2, false},
    {"ADDRESS3", false, 2, false},
    {"CITY", false, 2, false},
    {"STATE", false, 2, false},
    {"COUNTRY", false, 2, false},
    {"VPHONE", false, 2, false},
    {"TOLEVEL", false, 5, true},
    {"EXPLEVEL", false, 5, true},
    {"EXPDATE", false, 2, true},
    {"WelcomeMsgFile", false, 81, false},
    {"WelcomeMsgArea", false, 81, false},
    {"ANSI2", false, 9, false},
};

TEST(IniKeyTableTest, IsTheKeyIndex) {
  ASSERT_EQ(std::size(kIniKeys), std::size(kKeyIndex));
  for (size_t i = 0; i < std::size(kKeyIndex); ++i) {
    const Row& want = kKeyIndex[i];
    const IniKey& got = *kIniKeys[i];
    SCOPED_TRACE(want.name[0] ? want.name : "(language name)");
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.form, i == 0          ? KeyForm::kLanguageName
                        : want.numbered ? KeyForm::kNumbered
                                        : KeyForm::kPlain);
    EXPECT_EQ(got.limit, want.limit);
    EXPECT_EQ(got.home, want.base ? IniHome::kBase : IniHome::kActive);
  }
}

TEST(IniKeyTableTest, FindsKeysSpeltExactlyWithNumbersOneToNine) {
  int n = -1;
  const IniKey* known = FindIniKey("blength7", &n);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known, &keys::kBLength);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(FindIniKey("bForceAnswer1"), &keys::kBForceAnswer);
  EXPECT_EQ(FindIniKey("ForceAnswer9"), &keys::kForceAnswer);
  EXPECT_EQ(FindIniKey("EXPDATE", &n), &keys::kExpDate);
  EXPECT_EQ(n, 0);
  for (const char* near : {"blength0", "blength", "blength10", "Blength1",
                           "question", "msgto", "", "Deutsch"}) {
    SCOPED_TRACE(near);
    EXPECT_EQ(FindIniKey(near), nullptr);
  }
  EXPECT_EQ(keys::kBQuestion.Name(4), "bquestion4");
  EXPECT_EQ(keys::kMsgTo.Name(), "MSGTO");
}

// The user-record field each profile key fills: offset and width (zero byte
// included) of the host's user record, and the set whose answers go there.
TEST(IniKeyTableTest, ProfileKeysFillTheirUserRecordFields) {
  struct Field {
    const char* key;
    size_t offset, width;
  };
  const Field main_set[] = {
      {"ADDRESS1", 227, 51}, {"ADDRESS2", 278, 51}, {"ADDRESS3", 329, 51},
      {"CITY", 150, 26},     {"STATE", 124, 26},    {"COUNTRY", 98, 26},
      {"VPHONE", 500, 16},
  };
  const Field follow_up[] = {
      {"DPHONE", 516, 16},
      {"FPHONE", 532, 16},
      {"COMPANY", 176, 51},
      {"COMMENT", 380, 81},
  };
  auto expect = [](const auto& want, const auto& got) {
    ASSERT_EQ(std::size(got), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
      SCOPED_TRACE(want[i].key);
      EXPECT_STREQ(got[i].key.name, want[i].key);
      EXPECT_EQ(got[i].offset, want[i].offset);
      EXPECT_EQ(got[i].width, want[i].width);
    }
  };
  expect(main_set, kMainSetProfile);
  expect(follow_up, kFollowUpProfile);
  EXPECT_EQ(&kFollowUpSetKeys.force, &keys::kBForceAnswer);
  EXPECT_EQ(&kMainSetKeys.question, &keys::kQuestion);
}

// LIMITS.PRO as the host lays it out, by hand: 28-byte records, the level
// word at 0, the two limits at 2 and 4. The match sits in the second
// record, so the record size shows as well as the offsets.
TEST(SharedFormatsTest, LimitsProIsReadAsRunsOf28ByteRecords) {
  auto record = [](uint16_t level, uint16_t t, uint16_t k) {
    std::string r(28, '\x77');
    const uint16_t words[] = {level, t, k};
    for (size_t i = 0; i < 3; ++i) {
      r[2 * i] = static_cast<char>(words[i] & 0xFF);
      r[2 * i + 1] = static_cast<char>(words[i] >> 8);
    }
    return r;
  };
  testing::TempDir sys;
  sys.Write("LIMITS.PRO", record(10, 1, 2) + record(20, 60, 0xFFFE) +
                              record(30, 5, 5).substr(0, 27));
  testing::ScriptedHost host;
  host.records.system_dir = sys.path();
  auto bound = host.Bind();
  Module m;
  host.user.SetLevel(20);
  ASSERT_TRUE(FindLevelLimits(m));
  EXPECT_EQ(LimitT(m), 60);
  EXPECT_EQ(LimitK(m), -2);
  host.user.SetLevel(30);  // only 27 bytes of its record: none
  EXPECT_FALSE(FindLevelLimits(m));
}

// The codes the sysop's check lists (kTemplateCodes) are exactly the ones
// the welcome composer expands: any other byte after a tilde writes
// nothing, and the doubled tilde writes one.
TEST(SharedFormatsTest, TemplateCodesAreTheOnesTheComposerExpands) {
  ExpansionValues v;
  v.caller_name = "Caller";
  v.sysop_name = "Sysop";
  v.level = 1;
  v.exp_level = 2;
  v.exp_day = v.exp_month = v.exp_year = 1;
  const LimitsLookup limits = [](LevelLimits& l) {
    l = {3, 4};
    return true;
  };
  testing::TempDir dir;
  for (int b = 0x20; b < 0x7F; ++b) {
    const char code = static_cast<char>(b);
    SCOPED_TRACE(std::string(1, code));
    dir.Write("T.TXT", std::string("~") + code);
    platform::TextFile in, out;
    ASSERT_TRUE(in.Open(dir.path() + "T.TXT", platform::TextFile::Mode::kRead));
    ASSERT_TRUE(out.Open(dir.path() + "OUT", platform::TextFile::Mode::kWrite));
    ExpandTemplate(in, out, v, limits);
    ASSERT_TRUE(out.Close());
    const std::string written = dir.Read("OUT");
    const bool listed = std::strchr(kTemplateCodes, code) != nullptr;
    if (code == '~') {
      EXPECT_EQ(written, "~");
    } else {
      EXPECT_EQ(!written.empty(), listed) << written;
    }
  }
}

}  // namespace
}  // namespace nuvarion
