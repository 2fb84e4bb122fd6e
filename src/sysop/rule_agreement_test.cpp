// `nuvarion check` against the module: for each value of a question key or
// of MSGTYPE, what the check tells the sysop must be what the questionnaire
// does with that value. The check runs on a board laid out on disk, the
// module on the scripted host fed the same NUVARION.INI as the board's own
// INI reader hands it over, so a rule read one way by the module and another
// by the check shows up as a disagreement here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "board/config/ini_file.h"
#include "board/demo/demo_board.h"
#include "module_base/config_keys.h"
#include "run/run_module.h"
#include "sysop/config_check.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::sysop {
namespace {

using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

struct RuleCase {
  const char* key;    // as written in NUVARION.INI
  const char* value;  // what the sysop writes after '='
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.key << "=\"" << c.value << "\"";
}

std::string CaseName(const ::testing::TestParamInfo<RuleCase>& info) {
  std::string name = std::string(info.param.key) + "_";
  for (const char* p = info.param.value; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
        (ch >= 'A' && ch <= 'Z'))
      name += ch;
    else if (ch == '-')
      name += "minus";
    else if (ch == '+')
      name += "plus";
    else if (ch == ' ')
      name += "blank";
    else
      name += "x" + std::to_string(static_cast<unsigned char>(ch));
  }
  if (name.back() == '_') name += "empty";
  return name;
}

bool FollowUp(const RuleCase& c) { return c.key[0] == 'b'; }

// The questionnaire under test: one question, in the main set or behind
// BOOLQUESTION in the follow-up set, and the report posted to area 1, a
// local area of the demo board.
std::string NuvarionIni(const RuleCase& c) {
  const std::string key = c.key;
  std::string ini = "MSGAREA=1\r\nMSGTO=Alex Sysop\r\n";
  if (key != "MSGTYPE") ini += "MSGTYPE=E\r\n";
  ini += FollowUp(c) ? "BOOLQUESTION=More?\r\nbquestion1=Town\r\n"
                     : "question1=Town\r\n";
  ini += key + "=" + c.value + "\r\n";
  return ini;
}

// What the questionnaire did with the value.
struct ModuleRun {
  int prompts = 0;            // input fields shown for the question
  int max_length = -1;        // of the first one
  int mode = -1;              // of the first one
  std::string answer;         // as reported in MSGTMP
  std::string post = "none";  // the first post: "message" or "netmail"
};

class RuleAgreementTest : public ::testing::TestWithParam<RuleCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(board::LayOutDemoBoard(board_.path(), error)) << error;
    ini_text_ = NuvarionIni(GetParam());
    board_.Write("NUVARION.INI", ini_text_);
  }

  // The value as the board's INI reader gives it to the module and to the
  // check (trimmed), cut to the characters the key keeps.
  std::string ValueRead() const {
    const board::IniFile ini = board::IniFile::Parse(ini_text_);
    const std::string* v = ini.Find(GetParam().key);
    const IniKey* known = FindIniKey(GetParam().key);
    if (v == nullptr || known == nullptr) {
      ADD_FAILURE() << "no " << GetParam().key;
      return "";
    }
    return v->substr(0, static_cast<size_t>(known->limit));
  }

  std::vector<Problem> Check() const {
    CheckReport report;
    std::string error;
    EXPECT_TRUE(CheckBoardConfig(board_.path(), report, error)) << error;
    const std::string key = GetParam().key;
    std::vector<Problem> out;
    for (const Problem& p : report.problems) {
      // The area-kind problems of MSGTYPE are filed under MSGAREA. A value
      // cut to the key's length is told apart; ValueRead() cuts it alike.
      if (p.text.find("; only the first") != std::string::npos) continue;
      if (p.key == key || (key == "MSGTYPE" && p.key == "MSGAREA"))
        out.push_back(p);
    }
    return out;
  }

  ModuleRun Run() const {
    TempDir work;
    ScriptedHost h;
    h.records.system_dir = board_.path();
    h.records.work_dir = work.path();
    h.areas[1] = 1;
    // First occurrence wins, as in the board's reader.
    std::map<std::string, std::string>& keys =
        h.ini[board_.path() + "NUVARION"];
    const board::IniFile ini = board::IniFile::Parse(ini_text_);
    for (const board::IniEntry& e : ini.entries()) keys.emplace(e.key, e.value);
    // Two empty answers, then one: a forced question is asked three times.
    h.inputs = {"", "", "Here"};
    h.yes_no = {1};
    {
      auto bound = h.Bind();
      RunModule(0, nullptr);
    }
    ModuleRun run;
    const std::vector<testing::Call> fields = h.Only({"InputField"});
    run.prompts = static_cast<int>(fields.size());
    if (!fields.empty()) {
      run.max_length = std::atoi(fields[0].args[0].c_str());
      run.mode = std::atoi(fields[0].args[1].c_str());
    }
    const std::vector<testing::Call> posts =
        h.Only({"PostMessage", "PostNetmail"});
    if (!posts.empty())
      run.post = posts[0].op == "PostMessage" ? "message" : "netmail";
    const std::string report = work.Read("MSGTMP");
    std::smatch m;
    if (std::regex_search(report, m, std::regex("Town +: ([^\r]*?) *\r\n")))
      run.answer = m[1];
    else
      ADD_FAILURE() << "no report line in " << Visible(report);
    return run;
  }

  std::string Described(const std::vector<Problem>& problems) const {
    std::string out = "check says:";
    for (const Problem& p : problems) out += "\n  [" + p.key + "] " + p.text;
    if (problems.empty()) out += " nothing";
    return out;
  }

  // A number the check's text gives after `before`, or -1.
  static int NumberAfter(const std::string& text, const std::string& before) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(before + "(-?[0-9]+)")))
      return -1;
    return std::atoi(m[1].str().c_str());
  }

  // The number a value the check accepts is taken to be, read apart from
  // the module's decimal reading.
  int Written() const {
    const std::string v = ValueRead();
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    EXPECT_NE(end, v.c_str())
        << "the check accepts " << Visible(v) << ", which is no number";
    return static_cast<int>(n);
  }

  TempDir board_;
  std::string ini_text_;
};

class ForceAgreementTest : public RuleAgreementTest {};
class LengthAgreementTest : public RuleAgreementTest {};
class ModeAgreementTest : public RuleAgreementTest {};
class MsgTypeAgreementTest : public RuleAgreementTest {};

TEST_P(ForceAgreementTest, NeverAskedExactlyWhenTheCheckSaysSo) {
  const std::vector<Problem> said = Check();
  ASSERT_LE(said.size(), 1u) << Described(said);
  const ModuleRun run = Run();
  if (said.empty()) {
    EXPECT_GE(run.prompts, 1) << "the check accepts the value, yet the "
                                 "question was never asked";
    return;
  }
  EXPECT_NE(said[0].text.find("is never asked; its answer stays empty"),
            std::string::npos)
      << Described(said);
  EXPECT_EQ(run.prompts, 0) << Described(said);
  EXPECT_EQ(run.answer, "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ForceAgreementTest,
    ::testing::Values(
        RuleCase{"ForceAnswer1", "Y"}, RuleCase{"ForceAnswer1", "y"},
        RuleCase{"ForceAnswer1", "yes"}, RuleCase{"ForceAnswer1", "N"},
        RuleCase{"ForceAnswer1", "no"}, RuleCase{"ForceAnswer1", "0"},
        RuleCase{"ForceAnswer1", "-3"}, RuleCase{"ForceAnswer1", "255"},
        RuleCase{"ForceAnswer1", ""}, RuleCase{"ForceAnswer1", " 2"},
        RuleCase{"ForceAnswer1", " Y"}, RuleCase{"ForceAnswer1", "x"},
        RuleCase{"ForceAnswer1", "Ja"}, RuleCase{"bForceAnswer1", "Y"},
        RuleCase{"bForceAnswer1", "no"}, RuleCase{"bForceAnswer1", "x"},
        RuleCase{"bForceAnswer1", ""}),
    CaseName);

TEST_P(LengthAgreementTest, TheInputFieldIsAsLongAsTheCheckSays) {
  const std::vector<Problem> said = Check();
  ASSERT_LE(said.size(), 1u) << Described(said);
  const int told =
      said.empty() ? Written() : NumberAfter(said[0].text, "answers are then ");
  const ModuleRun run = Run();
  ASSERT_GE(run.prompts, 1);
  EXPECT_EQ(run.max_length, told) << Described(said);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LengthAgreementTest,
    ::testing::Values(RuleCase{"length1", "1"}, RuleCase{"length1", "10"},
                      RuleCase{"length1", "25"}, RuleCase{"length1", "26"},
                      RuleCase{"length1", "0"}, RuleCase{"length1", "-3"},
                      RuleCase{"length1", "255"}, RuleCase{"length1", "1000"},
                      RuleCase{"length1", ""}, RuleCase{"length1", " 2"},
                      RuleCase{"length1", "x"}, RuleCase{"length1", "7x"},
                      RuleCase{"length1", "+7"}, RuleCase{"blength1", "0"},
                      RuleCase{"blength1", "26"}, RuleCase{"blength1", "12"}),
    CaseName);

TEST_P(ModeAgreementTest, TheInputFieldTakesTheModeTheCheckSays) {
  const std::vector<Problem> said = Check();
  ASSERT_LE(said.size(), 1u) << Described(said);
  const int told =
      said.empty() ? Written() : NumberAfter(said[0].text, "so mode ");
  const ModuleRun run = Run();
  ASSERT_GE(run.prompts, 1);
  EXPECT_EQ(run.mode, told) << Described(said);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ModeAgreementTest,
    ::testing::Values(
        RuleCase{"inputmode1", "0"}, RuleCase{"inputmode1", "1"},
        RuleCase{"inputmode1", "2"}, RuleCase{"inputmode1", "3"},
        RuleCase{"inputmode1", "4"}, RuleCase{"inputmode1", "5"},
        RuleCase{"inputmode1", "-3"}, RuleCase{"inputmode1", "255"},
        RuleCase{"inputmode1", "0004"}, RuleCase{"inputmode1", ""},
        RuleCase{"inputmode1", " 2"}, RuleCase{"inputmode1", "x"},
        RuleCase{"inputmode1", "3x"}, RuleCase{"binputmode1", "5"},
        RuleCase{"binputmode1", "3"}, RuleCase{"binputmode1", "x"}),
    CaseName);

// MSGAREA 1 is a local area and AKA.PRO gives the board an address, so the
// check accepts a message without a word, names netmail as the wrong kind
// for the area, and says when nothing is posted at all.
TEST_P(MsgTypeAgreementTest, ThePostIsTheKindTheCheckSays) {
  const std::vector<Problem> said = Check();
  ASSERT_LE(said.size(), 1u) << Described(said);
  std::string told = "message";
  if (!said.empty()) {
    const std::string& text = said[0].text;
    if (text.find("MSGTYPE is N (netmail), but MSGAREA 1") == 0)
      told = "netmail";
    else if (text.find("is neither E") != std::string::npos)
      told = "none";
    else
      FAIL() << "a problem this test does not know: " << Described(said);
  }
  EXPECT_EQ(Run().post, told) << Described(said);
}

INSTANTIATE_TEST_SUITE_P(
    Values, MsgTypeAgreementTest,
    ::testing::Values(RuleCase{"MSGTYPE", "E"}, RuleCase{"MSGTYPE", "e"},
                      RuleCase{"MSGTYPE", "Echo"}, RuleCase{"MSGTYPE", "N"},
                      RuleCase{"MSGTYPE", "n"}, RuleCase{"MSGTYPE", "Netmail"},
                      RuleCase{"MSGTYPE", "Y"}, RuleCase{"MSGTYPE", "yes"},
                      RuleCase{"MSGTYPE", "0"}, RuleCase{"MSGTYPE", "-3"},
                      RuleCase{"MSGTYPE", "255"}, RuleCase{"MSGTYPE", ""},
                      RuleCase{"MSGTYPE", " N"}, RuleCase{"MSGTYPE", "x"},
                      RuleCase{"MSGTYPE",
                               "\x8E"}),  // CP437 A-umlaut: no letter E or N
    CaseName);

}  // namespace
}  // namespace nuvarion::sysop
