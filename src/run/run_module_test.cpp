#include "run/run_module.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;

constexpr char kBase[] = "/tmp/nuvarion-test-sys/NUVARION";

// A host whose work directory is a real temporary folder, with the two keys
// the run cannot do without.
class RunModuleTest : public ::testing::Test {
 protected:
  RunModuleTest() {
    host.records.work_dir = work.path();
    host.ini[kBase] = {{"MSGAREA", "1"}, {"MSGTO", "Sysop"}};
  }
  int Run() {
    auto bound = host.Bind();
    return RunModule(0, nullptr);
  }
  // The calls of the given kinds, as "Op arg1 arg2".
  std::vector<std::string> Trace(std::initializer_list<std::string> ops) const {
    return host.Trace(ops);
  }
  TempDir work;
  ScriptedHost host;
};

TEST_F(RunModuleTest, MissingMsgAreaLogsBothLinesShowsErrorPausesAndEnds) {
  host.ini[kBase].erase("MSGAREA");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.Logs(),
            (std::vector<std::string>{
                "NUVARION: No language file defined for ",
                "NUVARION: Using default -> " + std::string(kBase),
                "NUVARION: No MSGAREA in NUVARION.INI",
                "NUVARION: Languagefile \"" + std::string(kBase) + "\""}));
  EXPECT_NE(host.Screen().find("\n\x01Nuvarion MSGAREA-error. Report sysop.\n"
                               "\n\x07Press "),
            std::string::npos);
  EXPECT_EQ(host.Count("Delay"), 35);
  EXPECT_EQ(Trace({"QuestionnaireBegin", "QuestionnaireEnd", "Exit"}),
            (std::vector<std::string>{"QuestionnaireBegin", "QuestionnaireEnd",
                                      "Exit"}));
  EXPECT_FALSE(work.Exists("NUVARION.TMP"));
}

TEST_F(RunModuleTest, MsgAreaThatConvertsToZeroEndsSilently) {
  for (const char* value : {"0", "abc", ""}) {
    SCOPED_TRACE(value);
    ScriptedHost fresh;
    fresh.records.work_dir = work.path();
    fresh.ini[kBase] = {{"MSGAREA", value}, {"MSGTO", "Sysop"}};
    {
      auto bound = fresh.Bind();
      RunModule(0, nullptr);
    }
    std::vector<std::string> logs = fresh.Logs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[2], "NUVARION: Wrong MSGAREA in NUVARION.INI");
    EXPECT_EQ(fresh.Screen(), "");
    EXPECT_EQ(fresh.Count("QuestionnaireEnd"), 1);
    EXPECT_EQ(fresh.calls.back().op, "Exit");
  }
}

TEST_F(RunModuleTest, NegativeMsgAreaIsAcceptedAndTheRunGoesOn) {
  host.ini[kBase]["MSGAREA"] = "-3";
  Run();
  EXPECT_GE(host.Count("HeaderStart"), 1);
  EXPECT_FALSE(work.Exists("NUVARION.TMP"));
  EXPECT_TRUE(work.Exists("MSGTMP"));
}

TEST_F(RunModuleTest, MissingMsgToShowsErrorAndEnds) {
  host.ini[kBase].erase("MSGTO");
  Run();
  EXPECT_EQ(host.Logs().back(), "NUVARION: Wrong MSGTO in NUVARION.INI");
  EXPECT_NE(host.Screen().find("\n\x01Nuvarion MSGTO-error. Report sysop.\n"),
            std::string::npos);
  EXPECT_EQ(host.Count("Delay"), 35);
  EXPECT_EQ(host.Count("QuestionnaireEnd"), 1);
  EXPECT_EQ(host.Count("HeaderStart"), 0);
}

TEST_F(RunModuleTest, MsgToIsReadWithItsLimitAndAnEmptyValueIsAccepted) {
  host.ini[kBase]["MSGTO"] = "";
  Run();
  EXPECT_GE(host.Count("HeaderStart"), 1);
  bool read_with_46 = false;
  for (const Call& c : host.Only({"ReadIni"})) {
    if (c.args[1] == "MSGTO") read_with_46 = c.args[2] == "46";
  }
  EXPECT_TRUE(read_with_46);
}

TEST_F(RunModuleTest, ReportThatCannotBeCreatedEndsAfterTheHeader) {
  host.records.work_dir = work.path() + "missing/";
  Run();
  const std::string path = work.path() + "missing/NUVARION.TMP";
  EXPECT_EQ(host.Logs().back(), "NUVARION: Unable to open " + path);
  EXPECT_EQ(host.Count("HeaderStart"), 1);
  EXPECT_EQ(Trace({"QuestionnaireEnd", "Exit"}),
            (std::vector<std::string>{"QuestionnaireEnd", "Exit"}));
}

TEST_F(RunModuleTest, DraftThatCannotBeCreatedKeepsTheReport) {
  work.Write("MSGTMP/blocker", "");  // a directory where MSGTMP should be
  Run();
  EXPECT_EQ(host.Logs().back(),
            "NUVARION: Unable to open " + work.path() + "MSGTMP");
  EXPECT_TRUE(work.Exists("NUVARION.TMP"));
  EXPECT_EQ(host.Count("QuestionnaireEnd"), 1);
}

TEST_F(RunModuleTest, QuestionnaireEndComesOnceAndTheResultIsZero) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.Count("QuestionnaireBegin"), 1);
  EXPECT_EQ(host.Count("QuestionnaireEnd"), 1);
  EXPECT_EQ(host.calls.back().op, "Exit");
}

// The language choice and its log lines.
struct LanguageCase {
  const char* name;
  bool entry;        // NUVARION.INI names a file for the language
  bool file_exists;  // that file exists
  std::vector<std::string> logs;
  bool uses_language_file;
};

class ChooseIniTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseIniTest, PicksTheFileAndLogsWhy) {
  const LanguageCase& c = GetParam();
  TempDir sys;
  ScriptedHost host;
  TempDir work;
  host.records.work_dir = work.path();
  host.records.system_dir = sys.path();
  host.user.SetLanguage("Deutsch");
  const std::string base = sys.path() + "NUVARION";
  const std::string lang = sys.path() + "NUVDEU";
  host.ini[base] = {{"MSGAREA", "1"}, {"MSGTO", "Sysop"}};
  if (c.entry) host.ini[base]["Deutsch"] = lang;
  if (c.file_exists) sys.Write("NUVDEU.INI", "");
  // The language file lacks MSGAREA: a run that uses it ends there.
  host.ini[lang] = {{"MSGTO", "Sysop"}};
  {
    auto bound = host.Bind();
    RunModule(0, nullptr);
  }
  std::vector<std::string> logs = host.Logs();
  std::vector<std::string> expected = c.logs;
  for (std::string& e : expected) {
    size_t p = e.find("@BASE@");
    if (p != std::string::npos) e.replace(p, 6, base);
  }
  logs.resize(std::min(logs.size(), expected.size()));
  EXPECT_EQ(logs, expected);
  EXPECT_EQ(host.Logs().back() == "NUVARION: No MSGAREA in NUVARION.INI" ||
                host.Logs().back().rfind("NUVARION: Languagefile", 0) == 0,
            c.uses_language_file);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ChooseIniTest,
    ::testing::Values(
        LanguageCase{"NoEntry",
                     false,
                     false,
                     {"NUVARION: No language file defined for Deutsch",
                      "NUVARION: Using default -> @BASE@"},
                     false},
        LanguageCase{"EntryWithoutFile",
                     true,
                     false,
                     {"NUVARION: Language-file for Deutsch does not exist",
                      "NUVARION: Using default"},
                     false},
        LanguageCase{"EntryWithFile", true, true, {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace nuvarion
