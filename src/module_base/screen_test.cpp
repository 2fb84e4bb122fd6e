#include "module_base/screen.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::Visible;

TEST(ShowHeader, DrawsTitleRuleAndEmptyLineBetweenHeaderCalls) {
  ScriptedHost host;
  auto bound = host.Bind();
  ShowHeader();
  std::vector<Call> expected = {
      {"HeaderStart", {}},
      {"Print",
       {"\x0C\x03Nuvarion 2.20\xE1"
        "1\x07\n"}},
      {"HeaderLine", {}},
  };
  for (int i = 0; i < 15; ++i) expected.push_back({"Print", {"\xC4"}});
  expected.push_back({"HeaderLine", {}});
  expected.push_back({"Print", {"\n\n\x07"}});
  for (int i = 0; i < 3; ++i) expected.push_back({"HeaderLine", {}});
  EXPECT_EQ(host.calls, expected);
}

TEST(SpinnerStep, CyclesThroughFourCharactersFromAFreshModule) {
  ScriptedHost host;
  auto bound = host.Bind();
  Module m;
  for (int i = 0; i < 5; ++i) SpinnerStep(m);
  EXPECT_EQ(host.Screen(), "\b|\b/\b-\b\\\b|");
  EXPECT_EQ(m.SpinnerPosition, 1);
}

TEST(PauseAndErase, PromptsThenErasesEachPrintedCharacter) {
  ScriptedHost host;
  auto bound = host.Bind();
  PauseAndErase();
  ASSERT_GE(host.calls.size(), 2u);
  const std::string prompt =
      "\n\x07Press \x02[\x03"
      "Enter\x02]\x07 to continue...\x09";
  ASSERT_EQ(prompt.size(), 35u);
  EXPECT_EQ(host.calls[0], (Call{"Print", {prompt}}))
      << Visible(host.calls[0].args[0]);
  ASSERT_EQ(host.calls.size(), 1u + 35 * 2 + 1);
  for (int i = 0; i < 35; ++i) {
    EXPECT_EQ(host.calls[1 + 2 * i], (Call{"PutChar", {"\b"}}));
    EXPECT_EQ(host.calls[2 + 2 * i], (Call{"Delay", {"10"}}));
  }
  EXPECT_EQ(host.calls.back(), (Call{"PutChar", {"\n"}}));
}

}  // namespace
}  // namespace nuvarion
