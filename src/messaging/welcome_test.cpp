#include "messaging/welcome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/current_dir.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::CurrentDir;
using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kIni[] = "/ini/ACTIVE";

std::string LimitsRecord(uint16_t level, int16_t t, int16_t k) {
  std::string r(28, '\0');
  r[0] = static_cast<char>(level & 0xFF);
  r[1] = static_cast<char>(level >> 8);
  r[2] = static_cast<char>(t & 0xFF);
  r[3] = static_cast<char>((t >> 8) & 0xFF);
  r[4] = static_cast<char>(k & 0xFF);
  r[5] = static_cast<char>((k >> 8) & 0xFF);
  return r;
}

// The work directory is the current directory, as during a run.
class WelcomeTest : public ::testing::Test {
 protected:
  WelcomeTest() : in_work(work.path()) {
    host.records.work_dir = work.path();
    host.records.system_dir = sys.path();
    host.ini[kIni] = {{"WelcomeMsgFile", work.path() + "WELCOME.TXT"},
                      {"WelcomeMsgArea", "2"}};
    host.areas[2] = 1;
    host.user.SetName("Jo Caller");
    host.user.SetLevel(20);
    m.ActiveIni = kIni;
    // What MSGTMP holds when the host takes the body.
    host.on_post = [this](const std::string&) { body = work.Read("MSGTMP"); };
  }
  void Post() {
    auto bound = host.Bind();
    PostWelcomeMessage(m);
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const auto& c : host.calls) out.push_back(c.op);
    return out;
  }

  TempDir work, sys;
  CurrentDir in_work;
  ScriptedHost host;
  Module m;
  std::string body = "<not posted>";
};

TEST_F(WelcomeTest, PostsTheExpandedTemplateFromSysopToCaller) {
  work.Write("WELCOME.TXT", "Hi ~N,\r\nlevel ~L: ~T min, ~K KB\r\n~S\r\n");
  sys.Write("LIMITS.PRO", LimitsRecord(10, 1, 1) + LimitsRecord(20, 60, 2000));
  Post();
  EXPECT_EQ(
      Visible(body),
      Visible("Hi Jo Caller,\r\nlevel 20: 60 min, 2000 KB\r\nThe Sysop\r\n"));
  const auto posts = host.Only({"PostMessage"});
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].args, (std::vector<std::string>{"The Sysop", "Jo Caller",
                                                     "Welcome", "2", "1"}));
  EXPECT_EQ(Visible(host.Screen()), Visible("\n\x07Saved message #\x03"
                                            "1\n"));
  EXPECT_TRUE(host.Logs().empty());
  EXPECT_EQ(host.Only({"ReadIni"})[0].args,
            (std::vector<std::string>{kIni, "WelcomeMsgFile", "81"}));
  EXPECT_EQ(host.Only({"ReadIni"})[1].args,
            (std::vector<std::string>{kIni, "WelcomeMsgArea", "81"}));
}

TEST_F(WelcomeTest, WithoutLimitsFileTheValuesAreDashesAndTheMessageGoesOut) {
  work.Write("WELCOME.TXT", "~T/~K");
  Post();
  EXPECT_EQ(body, "--/--");
  EXPECT_EQ(host.Count("PostMessage"), 1);
}

TEST_F(WelcomeTest, EmptyTemplateStillPostsAnEmptyBodyOverAnOldOne) {
  work.Write("WELCOME.TXT", "");
  work.Write("MSGTMP", "the sysop report of earlier");
  Post();
  EXPECT_EQ(body, "");
}

TEST_F(WelcomeTest, EitherKeyMissingDoesNothingAtAll) {
  for (const char* key : {"WelcomeMsgFile", "WelcomeMsgArea"}) {
    SCOPED_TRACE(key);
    host.ini[kIni].erase(key);
    host.calls.clear();
    Post();
    for (const auto& op : Ops()) EXPECT_EQ(op, "ReadIni");
  }
}

TEST_F(WelcomeTest, UnknownAreaIsLoggedWithTheTextAsWritten) {
  host.ini[kIni]["WelcomeMsgArea"] = "welcome";
  work.Write("WELCOME.TXT", "x");
  Post();
  EXPECT_EQ(host.Only({"FindMsgArea"})[0].args, std::vector<std::string>{"0"});
  EXPECT_EQ(host.Logs(),
            std::vector<std::string>{
                "NUVARION: Unable to acces WelcomeMsgArea welcome"});
  EXPECT_EQ(host.Count("PostMessage"), 0);
  EXPECT_FALSE(work.Exists("MSGTMP"));
}

TEST_F(WelcomeTest, MissingTemplateEndsTheRunAtOnce) {
  auto bound = host.Bind();
  EXPECT_THROW(PostWelcomeMessage(m), host::ModuleExit);
  EXPECT_EQ(host.Logs(),
            std::vector<std::string>{
                "NUVARION: No WelcomeMsgfile found. See NUVARION.DOC"});
  EXPECT_EQ(host.calls.back().op, "Exit");
  EXPECT_EQ(host.Count("QuestionnaireEnd"), 0);
}

TEST_F(WelcomeTest, FailedPostingIsShownAndLogged) {
  work.Write("WELCOME.TXT", "x");
  host.post_results = {-1};
  Post();
  EXPECT_EQ(Visible(host.Screen()), Visible("\x01\nError posting message\n"));
  EXPECT_EQ(host.Logs(),
            std::vector<std::string>{"NUVARION: Error posting WelcomeMessage"});
}

TEST_F(WelcomeTest, BodyThatCannotBeWrittenIsNeverPosted) {
  work.Write("WELCOME.TXT", std::string(100000, 'w'));
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "MSGTMP is a directory" : "MSGTMP on a full disk");
    ::unlink((work.path() + "MSGTMP").c_str());
    ::rmdir((work.path() + "MSGTMP").c_str());
    if (how == 0) {
      ASSERT_EQ(::mkdir((work.path() + "MSGTMP").c_str(), 0755), 0);
    } else {
      ASSERT_EQ(::nuvarion::testing::MakeFullDisk(work.path() + "MSGTMP"), 0);
    }
    host.calls.clear();
    Post();
    EXPECT_EQ(host.Count("PostMessage"), 0);
    EXPECT_EQ(host.Logs(),
              std::vector<std::string>{"NUVARION: Unable to write MSGTMP"});
    EXPECT_EQ(host.Screen(), "");
  }
}

}  // namespace
}  // namespace nuvarion
