#include "questionnaire/profile.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using host::UserRecord;
using testing::Call;
using testing::ScriptedHost;

constexpr char kIni[] = "/boards/demo/NUVARION";

struct FieldWrite {
  size_t offset, width;
  std::string text;
};

struct ProfileCase {
  const char* name;
  bool follow_up;  // which group is applied
  std::map<std::string, std::string> keys;
  std::vector<FieldWrite> writes;  // the only changes expected
};

using R = UserRecord;
const std::string kLong(25, '9');  // a full-length answer

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

// Every byte outside the expected writes keeps its value.
TEST_P(ProfileTest, WritesExactlyTheNamedFields) {
  const ProfileCase& c = GetParam();
  ScriptedHost host;
  for (size_t i = 0; i < R::kSize; ++i) host.user.SetByte(i, 0xAA);
  host.ini[kIni] = c.keys;
  Module m;
  m.ActiveIni = kIni;
  m.MainSet.questions[1].AnswerText = "12 Main Street";
  m.MainSet.questions[3].AnswerText = "Springfield";
  m.MainSet.questions[4].AnswerText = "main four";
  m.MainSet.questions[9].AnswerText = kLong;
  m.FollowUpSet.questions[4].AnswerText = "follow-up four";
  m.FollowUpSet.questions[9].AnswerText = kLong;

  UserRecord expected = host.user;
  for (const FieldWrite& w : c.writes)
    expected.SetText(w.offset, w.width, w.text);
  {
    auto bound = host.Bind();
    if (c.follow_up) {
      ApplyFollowUpProfile(m);
    } else {
      ApplyMainSetProfile(m);
    }
  }
  for (size_t i = 0; i < R::kSize; ++i) {
    ASSERT_EQ(host.user.Byte(i), expected.Byte(i)) << "offset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTest,
    ::testing::Values(
        ProfileCase{"CityFromAnswer",
                    false,
                    {{"CITY", "3"}},
                    {{R::kCityOffset, R::kCityWidth, "Springfield"}}},
        ProfileCase{"UnconfiguredQuestionEmptiesTheField",
                    false,
                    {{"CITY", "2"}},
                    {{R::kCityOffset, R::kCityWidth, ""}}},
        ProfileCase{
            "OneAnswerIntoTwoFields",
            false,
            {{"ADDRESS1", "1"}, {"ADDRESS2", "1"}},
            {{R::kAddress1Offset, R::kAddress1Width, "12 Main Street"},
             {R::kAddress2Offset, R::kAddress2Width, "12 Main Street"}}},
        ProfileCase{
            "EveryMainField",
            false,
            {{"ADDRESS1", "9"},
             {"ADDRESS2", "9"},
             {"ADDRESS3", "9"},
             {"CITY", "9"},
             {"STATE", "9"},
             {"COUNTRY", "9"},
             {"VPHONE", "9"}},
            {{R::kAddress1Offset, R::kAddress1Width, kLong},
             {R::kAddress2Offset, R::kAddress2Width, kLong},
             {R::kAddress3Offset, R::kAddress3Width, kLong},
             {R::kCityOffset, R::kCityWidth, kLong},
             {R::kStateOffset, R::kStateWidth, kLong},
             {R::kCountryOffset, R::kCountryWidth, kLong},
             {R::kVoicePhoneOffset, R::kPhoneWidth, kLong.substr(0, 15)}}},
        ProfileCase{"NotAQuestionNumberLeavesFieldsAlone",
                    false,
                    {{"CITY", "0"},
                     {"STATE", "10"},
                     {"COUNTRY", "-1"},
                     {"ADDRESS1", "x"},
                     {"ADDRESS2", ""}},
                    {}},
        ProfileCase{"FollowUpKeysAreNotMainKeys",
                    false,
                    {{"COMPANY", "4"}, {"DPHONE", "4"}, {"COMMENT", "4"}},
                    {}},
        ProfileCase{"FollowUpFieldsFromFollowUpAnswers",
                    true,
                    {{"DPHONE", "4"},
                     {"FPHONE", "9"},
                     {"COMPANY", "4"},
                     {"COMMENT", "9"},
                     {"CITY", "4"}},
                    {{R::kDataPhoneOffset, R::kPhoneWidth, "follow-up four"},
                     {R::kFaxPhoneOffset, R::kPhoneWidth, kLong.substr(0, 15)},
                     {R::kCompanyOffset, R::kCompanyWidth, "follow-up four"},
                     {R::kCommentOffset, R::kCommentWidth, kLong}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProfileKeys, AreReadInFieldOrderWithALimitOfTwo) {
  ScriptedHost host;
  Module m;
  m.ActiveIni = kIni;
  auto keys = [&host] {
    std::vector<std::string> out;
    for (const Call& c : host.Only({"ReadIni"})) {
      EXPECT_EQ(c.args[0], kIni);
      out.push_back(c.args[1] + " " + c.args[2]);
    }
    host.calls.clear();
    return out;
  };
  auto bound = host.Bind();
  ApplyMainSetProfile(m);
  EXPECT_EQ(keys(), (std::vector<std::string>{"ADDRESS1 2", "ADDRESS2 2",
                                              "ADDRESS3 2", "CITY 2", "STATE 2",
                                              "COUNTRY 2", "VPHONE 2"}));
  ApplyFollowUpProfile(m);
  EXPECT_EQ(keys(), (std::vector<std::string>{"DPHONE 2", "FPHONE 2",
                                              "COMPANY 2", "COMMENT 2"}));
}

}  // namespace
}  // namespace nuvarion
