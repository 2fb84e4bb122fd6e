// The posting, offer, level and activity steps inside whole runs.
#include <gtest/gtest.h>

#include "run/run_module.h"
#include "tests/support/current_dir.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::CurrentDir;
using testing::ScriptedHost;
using testing::TempDir;

class RunAccountTest : public ::testing::Test {
 protected:
  RunAccountTest() : in_work(work.path()) {
    host.records.work_dir = work.path();
    host.records.system_dir = sys.path();
    host.records.node = 2;
    host.config.SetNodes(2);
    host.date = {31, 1, 126};
    base = sys.path() + "NUVARION";
    host.ini[base] = {
        {"MSGAREA", "1"},       {"MSGTO", "Alex Sysop"},
        {"MSGTYPE", "E"},       {"RULESFILE", sys.path() + "RULES.TXT"},
        {"TOLEVEL", "20"},      {"EXPDATE", "1"},
        {"ANSI2", "NUVEND"},    {"WelcomeMsgFile", sys.path() + "WELCOME.TXT"},
        {"WelcomeMsgArea", "2"}};
    host.areas[2] = 1;
    host.yes_no = {1};
    sys.Write("RULES.TXT", "rules");
    sys.Write("WELCOME.TXT", "~N is level ~L until ~E\r\n");
    host.user.SetName("Jo Caller");
    host.on_post = [this](const std::string&) {
      bodies.push_back(work.Read("MSGTMP"));
      note_while_posting = sys.Exists("userdoes.2");
    };
  }
  void Run() {
    auto bound = host.Bind();
    RunModule(0, nullptr);
  }
  std::vector<std::string> Trace() const {
    return host.Trace({"PostMessage", "MenuFunction", "LevelChanged",
                       "QuestionnaireEnd", "Exit"});
  }

  TempDir work, sys;
  CurrentDir in_work;
  ScriptedHost host;
  std::string base;
  std::vector<std::string> bodies;
  bool note_while_posting = false;
};

TEST_F(RunAccountTest, StepsRunInOrderAndTheNoteLastsUntilTheEnd) {
  Run();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "PostMessage Nuvarion 2.20\xE1"
                "1 Alex Sysop New User 1 1",
                "MenuFunction 32 /F=" + sys.path() + "RULES.TXT /T /I",
                "LevelChanged", "PostMessage The Sysop Jo Caller Welcome 2 1",
                "QuestionnaireEnd", "MenuFunction 15 NUVEND", "Exit"}));
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[0].find("NewUser information about Jo Caller"),
            std::string::npos);
  // The welcome text shows the upgraded level and a date that exists.
  EXPECT_EQ(bodies[1], "Jo Caller is level 20 until 02/28/126\r\n");
  EXPECT_TRUE(note_while_posting);
  EXPECT_FALSE(sys.Exists("userdoes.2"));
}

TEST_F(RunAccountTest, FailedReportStillLeadsToOffersLevelAndWelcome) {
  host.ini[base]["MSGTYPE"] = "Local";
  Run();
  EXPECT_NE(host.Screen().find("Error recognize MSG-TYPE"), std::string::npos);
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "MenuFunction 32 /F=" + sys.path() + "RULES.TXT /T /I",
                "LevelChanged", "PostMessage The Sysop Jo Caller Welcome 2 1",
                "QuestionnaireEnd", "MenuFunction 15 NUVEND", "Exit"}));
}

TEST_F(RunAccountTest, MissingTemplateEndsTheRunWithTheNoteInPlace) {
  host.ini[base]["WelcomeMsgFile"] = sys.path() + "NONE.TXT";
  Run();
  EXPECT_EQ(host.Logs().back(),
            "NUVARION: No WelcomeMsgfile found. See NUVARION.DOC");
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "PostMessage Nuvarion 2.20\xE1"
                         "1 Alex Sysop New User 1 1",
                         "MenuFunction 32 /F=" + sys.path() + "RULES.TXT /T /I",
                         "LevelChanged", "Exit"}));
  EXPECT_TRUE(sys.Exists("userdoes.2"));
}

}  // namespace
}  // namespace nuvarion
