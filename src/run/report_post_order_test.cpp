// The order a run keeps around its answer report file, NUVARION.TMP, and
// the sysop report post (host.h, at the post operations): a host tells the
// report from the welcome by it, so a change of the order must fail here.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/run_module.h"
#include "tests/support/current_dir.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::CallLine;
using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

struct OrderCase {
  const char* name;
  std::map<std::string, std::optional<std::string>> keys;  // nullopt: removed
  std::vector<std::string> inputs;
  std::vector<int> yes_no;
  const char* report_post;  // "PostMessage", "PostNetmail"; "" for none
  bool address = true;      // AKA.PRO holds the board's address
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// One call of the run, with whether NUVARION.TMP was there when it was made.
struct Step {
  Call call;
  bool report_file;
};

class ReportPostOrderTest : public ::testing::TestWithParam<OrderCase> {
 protected:
  void Run() {
    const OrderCase& c = GetParam();
    if (c.address)
      sys_.Write("AKA.PRO", std::string("\x02\x00\x18\x01\x01\x00\x00\x00", 8));
    sys_.Write("WELCOME.TXT", "Hello\r\n");
    host_.records.system_dir = sys_.path();
    host_.records.work_dir = work_.path();
    host_.areas = {{1, 1}, {2, 1}};
    std::map<std::string, std::string>& ini =
        host_.ini[sys_.path() + "NUVARION"];
    ini = {{"MSGAREA", "1"},
           {"MSGTO", "Sysop"},
           {"MSGTYPE", "E"},
           {"question1", "Town"},
           {"BOOLQUESTION", "Business?"},
           {"bquestion1", "Company"},
           {"WelcomeMsgFile", sys_.path() + "WELCOME.TXT"},
           {"WelcomeMsgArea", "2"}};
    for (const auto& [key, value] : c.keys) {
      if (value)
        ini[key] = *value;
      else
        ini.erase(key);
    }
    host_.inputs.assign(c.inputs.begin(), c.inputs.end());
    host_.yes_no.assign(c.yes_no.begin(), c.yes_no.end());
    host_.on_call = [this](const Call& call) {
      steps_.push_back({call, work_.Exists("NUVARION.TMP")});
    };
    host_.on_post = [this](const std::string&) {
      if (!first_body_) first_body_ = work_.Read("MSGTMP");
    };
    testing::CurrentDir in_work(work_.path());  // the welcome's MSGTMP
    auto bound = host_.Bind();
    RunModule(0, nullptr);
  }

  static bool IsPost(const Call& call) {
    return call.op == "PostMessage" || call.op == "PostNetmail";
  }

  TempDir sys_;
  TempDir work_;
  ScriptedHost host_;
  std::vector<Step> steps_;
  std::optional<std::string> first_body_;  // MSGTMP at the first post
};

TEST_P(ReportPostOrderTest, TheReportFileIsGoneRightBeforeTheReportPost) {
  const OrderCase& c = GetParam();
  Run();

  // The span of NUVARION.TMP: from its creation to the first call after
  // it was deleted.
  size_t created = steps_.size();
  for (size_t i = 0; i < steps_.size() && created == steps_.size(); ++i)
    if (steps_[i].report_file) created = i;
  ASSERT_LT(created, steps_.size()) << "NUVARION.TMP never seen";
  size_t gone = steps_.size();
  for (size_t i = created; i < steps_.size() && gone == steps_.size(); ++i)
    if (!steps_[i].report_file) gone = i;
  ASSERT_LT(gone, steps_.size()) << "NUVARION.TMP never deleted";

  int asked = 0;
  size_t first_post = steps_.size();
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    SCOPED_TRACE(std::to_string(i) + ": " + Visible(CallLine(s.call)));
    if (IsPost(s.call)) {
      EXPECT_FALSE(s.report_file) << "a post while NUVARION.TMP exists";
      if (first_post == steps_.size()) first_post = i;
    }
    if (i >= gone) {
      EXPECT_FALSE(s.report_file) << "NUVARION.TMP made again";
    }
    // Every question, BOOLQUESTION and the Kalmir hand-off come before the
    // first post and while NUVARION.TMP exists.
    const bool asks = s.call.op == "InputField" || s.call.op == "AskYesNo" ||
                      (s.call.op == "MenuFunction" && s.call.args[0] == "60");
    if (asks && first_post == steps_.size()) {
      EXPECT_TRUE(s.report_file) << "the caller asked without NUVARION.TMP";
      ++asked;
    }
  }
  EXPECT_GE(asked, 1);
  ASSERT_LT(first_post, steps_.size()) << "nothing posted";
  ASSERT_LE(gone, first_post);

  const Call& post = steps_[first_post].call;
  if (c.report_post[0] == '\0') {
    // No report: the first post is the welcome, and a pause lies between
    // the deletion and it.
    EXPECT_EQ(post.args[2], "Welcome");
    bool paused = false;
    for (size_t i = gone; i < first_post; ++i)
      paused = paused || steps_[i].call.op == "Pause";
    EXPECT_TRUE(paused) << "the welcome follows the deletion without a pause";
    return;
  }
  // The first post is the sysop report, made with nothing but output, log
  // lines and INI reads since NUVARION.TMP was deleted.
  EXPECT_EQ(post.op, c.report_post);
  EXPECT_EQ(post.args[1], "Sysop");
  EXPECT_EQ(post.args[2], "New User");
  EXPECT_EQ(post.args[3], "1");
  const std::string closing =
      "\r\n > Written by Nuvarion 2.20\xE1"
      "1\r\n";
  ASSERT_TRUE(first_body_);
  const std::string& body = *first_body_;
  EXPECT_EQ(body.rfind(" \r\n > NewUser information about", 0), 0u)
      << Visible(body);
  ASSERT_GE(body.size(), closing.size());
  EXPECT_EQ(body.substr(body.size() - closing.size()), closing)
      << "the report is posted complete: " << Visible(body);
  for (size_t i = gone; i < first_post; ++i) {
    const std::string& op = steps_[i].call.op;
    EXPECT_TRUE(op == "Print" || op == "PutChar" || op == "Log" ||
                op == "ReadIni")
        << "between the deletion and the report: "
        << Visible(CallLine(steps_[i].call));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportPostOrderTest,
    ::testing::Values(
        OrderCase{"MessageAfterBothSets",
                  {},
                  {"Springfield", "ACME"},
                  {1},
                  "PostMessage"},
        OrderCase{
            "Netmail", {{"MSGTYPE", "N"}}, {"Springfield"}, {0}, "PostNetmail"},
        OrderCase{"ForcedQuestion",
                  {{"ForceAnswer1", "Y"}},
                  {"", "", "Springfield"},
                  {0},
                  "PostMessage"},
        OrderCase{"KalmirHandOff",
                  {{"KALMIR", ""}},
                  {"Springfield"},
                  {1},
                  "PostMessage"},
        OrderCase{
            "GateOnly", {{"question1", std::nullopt}}, {}, {0}, "PostMessage"},
        OrderCase{
            "UnknownMsgType", {{"MSGTYPE", "x"}}, {"Springfield"}, {0}, ""},
        OrderCase{
            "NoMsgType", {{"MSGTYPE", std::nullopt}}, {"Springfield"}, {0}, ""},
        OrderCase{"NetmailWithoutAddress",
                  {{"MSGTYPE", "N"}},
                  {"Springfield"},
                  {0},
                  "",
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace nuvarion
