// The questionnaire's steps inside a whole run: their order, the report
// they leave in MSGTMP, the record fields they change, and the full-disk end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "run/run_module.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using host::UserRecord;
using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kBase[] = "/tmp/nuvarion-test-sys/NUVARION";
constexpr char kOpening[] =
    " \r\n > NewUser information about Test Caller\r\n\r\n";
constexpr char kClosing[] =
    "\r\n > Written by Nuvarion 2.20\xE1"
    "1\r\n";

std::string Line(const std::string& q, const std::string& a) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-48s : %-25s\r\n", q.c_str(), a.c_str());
  return buf;
}

class QuestionnaireRunTest : public ::testing::Test {
 protected:
  QuestionnaireRunTest() {
    host.records.work_dir = work.path();
    host.config.SetPexDir(work.path() + "pex");
    host.areas[1] = 1;
    host.ini[kBase] = {
        {"ANSI1", "START"},
        {"ANSI2", "END"},
        {"MSGAREA", "1"},
        {"MSGTO", "Sysop"},
        {"MSGTYPE", "E"},
        {"question1", "City"},
        {"CITY", "1"},
        {"BOOLQUESTION", "Business?"},
        {"bquestion1", "Company"},
        {"COMPANY", "1"},
    };
    host.user.SetText(UserRecord::kCompanyOffset, UserRecord::kCompanyWidth,
                      "old company");
  }
  void Run() {
    auto bound = host.Bind();
    EXPECT_EQ(RunModule(0, nullptr), 0);
  }
  std::string Field(size_t offset, size_t width) const {
    return host.user.Text(offset, width);
  }
  std::string City() const {
    return Field(UserRecord::kCityOffset, UserRecord::kCityWidth);
  }
  std::string Company() const {
    return Field(UserRecord::kCompanyOffset, UserRecord::kCompanyWidth);
  }
  // The steps of interest, as "Op arg ...", with only the reads of `keys`.
  std::vector<std::string> Trace(
      std::initializer_list<std::string> keys) const {
    std::vector<std::string> out;
    for (const Call& c :
         host.Only({"ReadIni", "MenuFunction", "InputField", "AskYesNo",
                    "HeaderStart", "QuestionnaireEnd", "Exit"})) {
      if (c.op == "ReadIni") {
        if (std::find(keys.begin(), keys.end(), c.args[1]) != keys.end())
          out.push_back("ReadIni " + c.args[1]);
        continue;
      }
      out.push_back(CallLine(c));
    }
    return out;
  }
  TempDir work;
  ScriptedHost host;
};

TEST_F(QuestionnaireRunTest, StepsRunInTheirPlacesAndTheReportHoldsBothSets) {
  work.Write("pex/DIALCHEK.PEX", "");
  host.inputs = {"Springfield", "ACME"};
  host.yes_no = {1};
  std::string city_when_dialchek_ran;
  host.on_menu = [&](int number, const std::string&) {
    if (number == 60) city_when_dialchek_ran = City();
  };
  Run();

  EXPECT_EQ(
      Trace({"ANSI1", "MSGAREA", "COMPANY", "CITY", "ANSI2"}),
      (std::vector<std::string>{
          "ReadIni ANSI1", "MenuFunction 15 START", "ReadIni MSGAREA",
          "HeaderStart", "InputField 25 0",                // main set
          "AskYesNo 0", "HeaderStart", "InputField 25 0",  // follow-up set
          "ReadIni COMPANY",                               // its profile keys
          "HeaderStart", "ReadIni CITY",                   // main-set profile
          "MenuFunction 60 " + work.path() + "pex\\DIALCHEK.PEX",
          "QuestionnaireEnd", "ReadIni ANSI2", "MenuFunction 15 END", "Exit"}));
  EXPECT_EQ(city_when_dialchek_ran, "Springfield");
  EXPECT_EQ(Company(), "ACME");
  const std::string body = work.Read("MSGTMP");
  EXPECT_EQ(body, kOpening + Line("City", "Springfield") +
                      Line("Company", "ACME") + kClosing)
      << Visible(body);
  EXPECT_FALSE(work.Exists("NUVARION.TMP"));
}

// Without the follow-up set the report has main-set lines only, and the
// follow-up fields keep their values.
TEST_F(QuestionnaireRunTest, NoFollowUpSetOnNoOrKalmir) {
  for (bool kalmir : {false, true}) {
    SCOPED_TRACE(kalmir ? "yes, KALMIR present" : "answered no");
    TempDir dir;
    ScriptedHost h;
    h.records.work_dir = dir.path();
    h.areas = host.areas;
    h.ini = host.ini;
    h.user = host.user;
    if (kalmir) h.ini[kBase]["KALMIR"] = "";
    h.inputs = {"Springfield"};
    h.yes_no = {kalmir ? 1 : 0};
    bool report_open_during_kalmir = false;
    h.on_menu = [&](int number, const std::string&) {
      if (number == 60) report_open_during_kalmir = dir.Exists("NUVARION.TMP");
    };
    {
      auto bound = h.Bind();
      RunModule(0, nullptr);
    }
    EXPECT_EQ(h.Count("InputField"), 1);
    EXPECT_EQ(dir.Read("MSGTMP"),
              kOpening + Line("City", "Springfield") + kClosing);
    EXPECT_EQ(
        h.user.Text(UserRecord::kCompanyOffset, UserRecord::kCompanyWidth),
        "old company");
    EXPECT_EQ(h.user.Text(UserRecord::kCityOffset, UserRecord::kCityWidth),
              "Springfield");
    std::vector<Call> handoffs;
    for (const Call& c : h.Only({"MenuFunction"}))
      if (c.args[0] == "60") handoffs.push_back(c);
    std::vector<Call> expected;
    if (kalmir) expected.push_back({"MenuFunction", {"60", "KALMIR /A"}});
    EXPECT_EQ(handoffs, expected);
    EXPECT_EQ(report_open_during_kalmir, kalmir);
  }
}

// MSGTMP on a full disk: the run ends as when MSGTMP cannot be created, and
// the answers stay in NUVARION.TMP.
TEST_F(QuestionnaireRunTest,
       FullDiskUnderTheDraftEndsTheRunAndKeepsTheAnswers) {
  ASSERT_EQ(::nuvarion::testing::MakeFullDisk(work.path() + "MSGTMP"), 0);
  work.Write("pex/DIALCHEK.PEX", "");
  host.inputs = {"Springfield"};
  host.yes_no = {0};
  Run();

  ASSERT_FALSE(host.Logs().empty());
  EXPECT_EQ(host.Logs().back(),
            "NUVARION: Unable to write " + work.path() + "MSGTMP");
  size_t log_at = 0;
  for (size_t i = 0; i < host.calls.size(); ++i)
    if (host.calls[i].op == "Log") log_at = i;
  EXPECT_EQ(
      std::vector<Call>(host.calls.begin() + static_cast<long>(log_at) + 1,
                        host.calls.end()),
      (std::vector<Call>{{"QuestionnaireEnd", {}}, {"Exit", {}}}));
  EXPECT_EQ(work.Read("NUVARION.TMP"),
            kOpening + Line("City", "Springfield") + kClosing);
  EXPECT_EQ(City(), "") << "the main-set profile step is never reached";
}

}  // namespace
}  // namespace nuvarion
