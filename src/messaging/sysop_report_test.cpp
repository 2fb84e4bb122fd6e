#include "messaging/sysop_report.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::ScriptedHost;
using testing::TempDir;
using testing::Visible;

constexpr char kIni[] = "/ini/ACTIVE";
constexpr char kTitle[] =
    "Nuvarion 2.20\xE1"
    "1";

std::string Header() {
  return "\x0C\x03" + std::string(kTitle) + "\x07\n" + std::string(15, '\xC4') +
         "\n\n\x07";
}

std::string Words(std::initializer_list<uint16_t> words) {
  std::string out;
  for (uint16_t w : words) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  }
  return out;
}

class SysopReportTest : public ::testing::Test {
 protected:
  SysopReportTest() {
    host.records.system_dir = sys.path();
    m.ActiveIni = kIni;
    m.ModuleTitle = kTitle;
    m.ReportArea = 7;
    m.ReportRecipient = "Alex Sysop";
  }
  void Post() {
    auto bound = host.Bind();
    PostSysopReport(m);
  }
  void SetType(const char* type) { host.ini[kIni]["MSGTYPE"] = type; }

  TempDir sys;
  ScriptedHost host;
  Module m;
};

struct FailureCase {
  const char* name;
  const char* msgtype;     // nullptr: key missing
  const std::string* aka;  // nullptr: no AKA.PRO
  long post_result;
  std::string shown;  // everything after the header
  std::vector<std::string> logs;
  int posts;
};

class SysopReportFailure : public SysopReportTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SysopReportFailure, ShowsBothTextsUnderAFreshHeaderAndPauses) {
  const FailureCase& c = GetParam();
  if (c.msgtype != nullptr) SetType(c.msgtype);
  if (c.aka != nullptr) sys.Write("AKA.PRO", *c.aka);
  host.post_results = {c.post_result};
  Post();
  EXPECT_EQ(Visible(host.Screen()), Visible(Header() + c.shown));
  EXPECT_EQ(host.Count("HeaderStart"), 1);
  EXPECT_EQ(host.calls.back().op, "Pause");
  EXPECT_EQ(host.calls.back().args, std::vector<std::string>{"2"});
  EXPECT_EQ(host.Logs(), c.logs);
  EXPECT_EQ(host.Count("PostMessage") + host.Count("PostNetmail"), c.posts);
}

const std::string kAka = Words({1, 234, 5, 6});

INSTANTIATE_TEST_SUITE_P(
    Cases, SysopReportFailure,
    ::testing::Values(
        FailureCase{"MsgTypeMissing",
                    nullptr,
                    nullptr,
                    1,
                    "\x01"
                    "Error reading MSGTYPE from INIFILE\n"
                    "\x01"
                    "Message not posted\n\n",
                    {},
                    0},
        FailureCase{"MsgTypeEmpty",
                    "",
                    nullptr,
                    1,
                    "\n\n\x01"
                    "Error recognize MSG-TYPE\n\nAborting\n\n",
                    {},
                    0},
        FailureCase{"MsgTypeLocal",
                    "Local",
                    nullptr,
                    1,
                    "\n\n\x01"
                    "Error recognize MSG-TYPE\n\nAborting\n\n",
                    {},
                    0},
        FailureCase{"MsgTypeL",
                    "L",
                    nullptr,
                    1,
                    "\n\n\x01"
                    "Error recognize MSG-TYPE\n\nAborting\n\n",
                    {},
                    0},
        FailureCase{"EchoPostFails",
                    "Echo",
                    nullptr,
                    -1,
                    "\n\n\x01"
                    "Error posting message (ECHOMAIL) to sysop\n\n"
                    "Aborting\n\n",
                    {},
                    1},
        FailureCase{"NetmailWithoutAka",
                    "N",
                    nullptr,
                    1,
                    "\n\n\x01"
                    "Error opening/reading AKA.PRO\n\nAborting\n\n",
                    {},
                    0},
        FailureCase{"NetmailPostFails",
                    "netmail",
                    &kAka,
                    -1,
                    "\n\n\x01"
                    "Error posting message (NETMAIL) to sysop\n\n"
                    "Aborting\n\n",
                    {"NUVARION: Writing message to 1:234/5.6"},
                    1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SysopReportTest, ShortAkaProIsAFailureWithoutALogLine) {
  SetType("N");
  for (size_t size = 0; size < 8; ++size) {
    SCOPED_TRACE(size);
    sys.Write("AKA.PRO", kAka.substr(0, size));
    host.calls.clear();
    Post();
    EXPECT_NE(host.Screen().find("Error opening/reading AKA.PRO"),
              std::string::npos);
    EXPECT_TRUE(host.Logs().empty());
    EXPECT_EQ(host.Count("PostNetmail"), 0);
  }
}

TEST_F(SysopReportTest, NetmailGoesToTheFirstAddressOfAkaProAfterTheLogLine) {
  SetType("n");
  sys.Write("AKA.PRO", kAka + Words({2, 280, 100, 0, 3, 3, 3, 3}) + "x");
  Post();
  ASSERT_EQ(host.calls.size(), 3u);  // ReadIni, Log, PostNetmail
  EXPECT_EQ(host.calls[1].op, "Log");
  EXPECT_EQ(host.calls[1].args,
            (std::vector<std::string>{
                "0", "NUVARION: Writing message to 1:234/5.6"}));
  EXPECT_EQ(host.calls[2].op, "PostNetmail");
  EXPECT_EQ(host.calls[2].args,
            (std::vector<std::string>{kTitle, "Alex Sysop", "New User", "7",
                                      "1:234/5.6", "0", "0", "0"}));
  EXPECT_EQ(m.BoardAddress, (host::NetAddress{1, 234, 5, 6}));
  EXPECT_EQ(host.Screen(), "");
}

TEST_F(SysopReportTest, AnyTypeBeginningWithELetterPostsToTheAreaSilently) {
  for (const char* type : {"E", "e", "echomail", "ECHOMAIL"}) {
    SCOPED_TRACE(type);
    SetType(type);
    host.calls.clear();
    Post();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].args,
              (std::vector<std::string>{kIni, "MSGTYPE", "9"}));
    EXPECT_EQ(host.calls[1].op, "PostMessage");
    EXPECT_EQ(
        host.calls[1].args,
        (std::vector<std::string>{kTitle, "Alex Sysop", "New User", "7", "1"}));
  }
}

}  // namespace
}  // namespace nuvarion
