#include "questionnaire/question_sets.h"

#include <gtest/gtest.h>

#include <optional>

#include "questionnaire/report.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kIni[] = "/boards/demo/NUVARION";

std::string Prompt(const std::string& text) {
  return "\n\n\x07" + text + " : \x06";
}

// One run of a question set against a real report file.
class QuestionSetTest : public ::testing::Test {
 protected:
  QuestionSetTest() {
    m.ActiveIni = kIni;
    m.ReportPath = work.path() + "NUVARION.TMP";
    Prepare(host);
  }
  void Prepare(ScriptedHost& h) {
    h.records.work_dir = work.path();
    h.ini[kIni] = {};
  }
  std::map<std::string, std::string>& Keys(ScriptedHost& h) {
    return h.ini[kIni];
  }
  std::map<std::string, std::string>& Keys() { return Keys(host); }

  // Asks `set` with the report open; returns the question lines written.
  std::string Ask(QuestionSet& set) { return Ask(host, set); }
  std::string Ask(ScriptedHost& h, QuestionSet& set) {
    auto bound = h.Bind();
    EXPECT_TRUE(OpenReport(m));
    AskQuestionSet(m, set);
    FinishReport(m);
    const std::string all = work.Read("NUVARION.TMP");
    const std::string opening =
        " \r\n > NewUser information about Test Caller\r\n\r\n";
    const std::string closing =
        "\r\n > Written by Nuvarion 2.20\xE1"
        "1\r\n";
    EXPECT_EQ(all.substr(0, opening.size()), opening);
    EXPECT_GE(all.size(), opening.size() + closing.size());
    return all.substr(opening.size(),
                      all.size() - opening.size() - closing.size());
  }

  static std::vector<Call> Asked(const ScriptedHost& h) {
    return h.Only({"Print", "InputField"});
  }

  TempDir work;
  ScriptedHost host;
  Module m;
};

// The force rule, for both sets (ForceAnswerN and bForceAnswerN).
struct ForceCase {
  const char* name;
  std::optional<std::string> force;  // nullopt: key missing
  std::vector<std::string> inputs;
  int asked;  // prompts shown
  std::string answer;
};

class ForceRuleTest : public QuestionSetTest,
                      public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceRuleTest, DecidesWhetherAndHowOftenTheQuestionIsAsked) {
  const ForceCase& c = GetParam();
  for (bool follow_up : {false, true}) {
    SCOPED_TRACE(follow_up ? "follow-up set" : "main set");
    ScriptedHost h;
    Prepare(h);
    const std::string p = follow_up ? "b" : "";
    Keys(h) = {{p + "question2", "Your town"}};
    if (c.force)
      Keys(h)[(follow_up ? "bForceAnswer2" : "ForceAnswer2")] = *c.force;
    h.inputs.assign(c.inputs.begin(), c.inputs.end());
    QuestionSet set = follow_up ? MakeFollowUpSet() : MakeMainSet();
    set.questions[2].AnswerText = "left over";

    const std::string lines = Ask(h, set);

    std::vector<Call> expected;
    for (int i = 0; i < c.asked; ++i) {
      expected.push_back({"Print", {Prompt("Your town")}});
      expected.push_back({"InputField", {"25", "0"}});
    }
    EXPECT_EQ(Asked(h), expected);
    EXPECT_EQ(set.Answer(2), c.answer);
    char line[128];
    std::snprintf(line, sizeof line, "%-48s : %-25s\r\n", "Your town",
                  c.answer.c_str());
    EXPECT_EQ(lines, line) << "every configured question is reported";
    for (const Call& call : h.Only({"ReadIni"})) {
      if (call.args[1].find("orceAnswer") != std::string::npos) {
        EXPECT_EQ(call.args[2], follow_up ? "46" : "4");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ForceRuleTest,
    ::testing::Values(
        ForceCase{"Missing", std::nullopt, {""}, 1, ""},
        ForceCase{"No", "no", {""}, 1, ""},
        ForceCase{"UpperN", "N", {"Here"}, 1, "Here"},
        ForceCase{"YesUntilAnswered", "Yes", {"", "", "Here"}, 3, "Here"},
        ForceCase{"LowerY", "y", {"Here"}, 1, "Here"},
        ForceCase{"OtherLetter", "X", {}, 0, ""},
        ForceCase{"Digit", "1", {}, 0, ""},
        ForceCase{"EmptyValue", "", {}, 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The length and input-mode keys as passed to the input field.
struct FieldCase {
  std::optional<std::string> length, mode;
  int max_length, mode_value;
  std::string table_entry;
};

TEST_F(QuestionSetTest, LengthIsClampedAndBadModesBecomeZero) {
  const FieldCase cases[] = {
      {std::nullopt, std::nullopt, 25, 0, "0"},
      {"10", "4", 10, 4, "4"},
      {"1", "3", 1, 3, "3"},
      {"25", "1", 25, 1, "1"},
      {"26", "5", 25, 0, "0"},
      {"999", "7", 25, 0, "0"},
      {"0", "-1", 1, 0, "0"},
      {"-5", "abc", 1, 0, "abc"},  // no number: value 0, kept as written
      {"x", "", 1, 0, ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.length.value_or("(none)") + " / " +
                 c.mode.value_or("(none)"));
    ScriptedHost h;
    Prepare(h);
    Keys(h) = {{"question1", "Name"}};
    if (c.length) Keys(h)["length1"] = *c.length;
    if (c.mode) Keys(h)["inputmode1"] = *c.mode;
    h.inputs = {"a"};
    QuestionSet set = MakeMainSet();
    Ask(h, set);
    EXPECT_EQ(h.Only({"InputField"}),
              (std::vector<Call>{{"InputField",
                                  {std::to_string(c.max_length),
                                   std::to_string(c.mode_value)}}}));
    EXPECT_EQ(m.ModeTable[1], c.table_entry);
  }
}

TEST_F(QuestionSetTest,
       UnconfiguredQuestionsAreSkippedAndTextsAreNeverFormats) {
  Keys() = {{"question1", "100% sure? %s%n"},
            {"question3", "Town"},
            {"length3", "12"},
            {"ForceAnswer3", "N"}};
  host.inputs = {"yes", "Springfield"};
  QuestionSet set = MakeMainSet();
  set.questions[2].AnswerText = "stale";

  const std::string lines = Ask(set);

  EXPECT_EQ(Asked(host), (std::vector<Call>{
                             {"Print", {Prompt("100% sure? %s%n")}},
                             {"InputField", {"25", "0"}},
                             {"Print", {Prompt("Town")}},
                             {"InputField", {"12", "0"}},
                         }));
  EXPECT_EQ(set.Answer(2), "");
  EXPECT_EQ(lines,
            "100% sure? %s%n                                  : yes            "
            "          \r\n"
            "Town                                             : Springfield    "
            "          \r\n")
      << Visible(lines);

  // The keys of each turn, in order and with their limits; an unconfigured
  // question stops before its force key.
  std::vector<std::string> reads;
  for (const Call& c : host.Only({"ReadIni"}))
    reads.push_back(c.args[1] + " " + c.args[2]);
  ASSERT_GE(reads.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 11),
            (std::vector<std::string>{
                "length1 3", "inputmode1 3", "question1 46", "ForceAnswer1 4",
                "length2 3", "inputmode2 3", "question2 46", "length3 3",
                "inputmode3 3", "question3 46", "ForceAnswer3 4"}));
  EXPECT_EQ(reads.size(), 9u * 3 + 2);
}

TEST_F(QuestionSetTest, AnAnswerLongerThanAllowedIsCut) {
  // A host that ignores the field's maximum must not widen the report.
  struct GreedyHost : ScriptedHost {
    void InputField(std::string& answer, int, int) override {
      answer = std::string(40, 'x');
    }
  };
  GreedyHost greedy;
  greedy.records.work_dir = work.path();
  greedy.ini[kIni] = {{"question1", "Q"}, {"length1", "5"}};
  auto bound = greedy.Bind();
  ASSERT_TRUE(OpenReport(m));
  AskQuestionSet(m, m.MainSet);
  EXPECT_EQ(m.MainSet.Answer(1), "xxxxx");
}

// The gate between the two sets.
struct GateCase {
  const char* name;
  bool boolquestion;
  std::optional<int> yes;  // the caller's answer, if asked
  std::optional<std::string> kalmir;
  std::vector<std::string> trace;
  std::string company;  // the follow-up profile's effect
};

class GateTest : public QuestionSetTest,
                 public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, AsksTheFollowUpSetOrHandsOverOrDoesNothing) {
  const GateCase& c = GetParam();
  Keys() = {
      {"bquestion4", "Company"}, {"COMPANY", "4"}, {"question4", "Main four"}};
  if (c.boolquestion) Keys()["BOOLQUESTION"] = "Business?";
  if (c.kalmir) Keys()["KALMIR"] = *c.kalmir;
  if (c.yes) host.yes_no = {*c.yes};
  host.inputs = {"ACME"};
  host.user.SetText(host::UserRecord::kCompanyOffset,
                    host::UserRecord::kCompanyWidth, "before");
  {
    auto bound = host.Bind();
    ASSERT_TRUE(OpenReport(m));
    FollowUpGate(m);
  }
  std::vector<std::string> trace;
  for (const Call& call : host.Only({"Print", "AskYesNo", "Log", "MenuFunction",
                                     "HeaderStart", "InputField"})) {
    // Of the texts, only the prompts (the header's own lines are left out).
    const std::string& text = call.args.empty() ? "" : call.args[0];
    if (call.op == "Print" &&
        (text.rfind("\n\n\x07", 0) != 0 || text.size() <= 3))
      continue;
    trace.push_back(CallLine(call));
  }
  EXPECT_EQ(trace, c.trace);
  EXPECT_EQ(host.user.Text(host::UserRecord::kCompanyOffset,
                           host::UserRecord::kCompanyWidth),
            c.company);
  EXPECT_TRUE(m.MainSet.Answer(4).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, GateTest,
    ::testing::Values(
        GateCase{"NoGateQuestion", false, std::nullopt, "", {}, "before"},
        GateCase{"AnsweredNo",
                 true,
                 0,
                 "",
                 {"Print " + Prompt("Business?"), "AskYesNo 0"},
                 "before"},
        GateCase{"YesWithKalmir",
                 true,
                 1,
                 "",
                 {"Print " + Prompt("Business?"), "AskYesNo 0",
                  "Log 0 \xFE NUVARION: Activating Kalmir",
                  "MenuFunction 60 KALMIR /A"},
                 "before"},
        GateCase{"YesWithoutKalmir",
                 true,
                 1,
                 std::nullopt,
                 {"Print " + Prompt("Business?"), "AskYesNo 0", "HeaderStart",
                  "Print " + Prompt("Company"), "InputField 25 0"},
                 "ACME"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace nuvarion
