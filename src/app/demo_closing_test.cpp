// The demo's closing text says what the call really did.
#include "app/demo_closing.h"

#include <gtest/gtest.h>

namespace nuvarion::app {
namespace {

constexpr char kStart[] =
    "2026-12-25 17:57:30 node 1  board: call from no known address\n"
    "2026-12-25 17:57:30 node 1  board: questionnaire started for Demo "
    "Caller\n";

TEST(DemoClosingText, SaysWhatTheCallDid) {
  const struct {
    const char* name;
    std::string log;
    std::vector<const char*> says, never;
  } cases[] = {
      {"ran to its end, downloads offered",
       std::string(kStart) +
           "... Download: offered ..\\text\\RULES.TXT (../text/RULES.TXT), "
           "not sent: caller not on a terminal\n"
           "... board: the application of Demo Caller is pending\n",
       {"ran to its end", "Downloads were offered but not sent",
        "nuvarion applications --board /d ", "msg list --board /d 2",
        "nuvarion review --board /d "},
       {"ended before"}},
      {"Ctrl-C halfway",
       std::string(kStart) +
           "... board: the answers of Demo Caller that were not delivered "
           "are kept in /d/badmail/1.msg\n"
           "... board: the application of Demo Caller is incomplete\n",
       {"ended before the questionnaire's end: the answers given so far are "
        "kept in badmail/",
        "nuvarion applications --board /d "},
       {"Downloads were offered", "ran to its end", "msg list"}},
      // An earlier call in the same log does not count.
      {"an earlier finished call",
       std::string(kStart) +
           "... Download: offered x\n"
           "... board: the application of Old Caller is pending\n" +
           kStart + "... board: the application of Demo Caller is incomplete\n",
       {"ended before"},
       {"Downloads were offered", "ran to its end"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = DemoClosingText("nuvarion", "/d", c.log);
    for (const char* part : c.says)
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (const char* part : c.never)
      EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

}  // namespace
}  // namespace nuvarion::app
