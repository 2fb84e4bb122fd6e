#include "account/handoffs.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::Call;
using testing::ScriptedHost;
using testing::TempDir;

constexpr char kIni[] = "/boards/demo/NUVARION";

TEST(SetModuleTitle, IsNameSpaceVersion) {
  Module m;
  SetModuleTitle(m);
  EXPECT_EQ(m.ModuleTitle,
            "Nuvarion 2.20\xE1"
            "1");
  EXPECT_EQ(m.ModuleTitle.size(), 15u);
}

TEST(ShowConfiguredScreen, PassesTheNameUnchangedEvenWhenEmpty) {
  struct Case {
    std::optional<std::string> value;
    std::vector<Call> menu;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {{"MenuFunction", {"15", ""}}}},
      {"NUVEND", {{"MenuFunction", {"15", "NUVEND"}}}},
      {"LONGSCREENNAME", {{"MenuFunction", {"15", "LONGSCREE"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    ScriptedHost host;
    if (c.value) host.ini[kIni]["ANSI2"] = *c.value;
    Module m;
    m.ActiveIni = kIni;
    {
      auto bound = host.Bind();
      ShowConfiguredScreen(m, keys::kAnsi2);
    }
    std::vector<Call> expected = {{"ReadIni", {kIni, "ANSI2", "9"}}};
    expected.insert(expected.end(), c.menu.begin(), c.menu.end());
    EXPECT_EQ(host.calls, expected);
  }
}

TEST(RunKalmir, LogsThenHandsOverByBareName) {
  ScriptedHost host;
  {
    auto bound = host.Bind();
    RunKalmir();
  }
  EXPECT_EQ(host.calls, (std::vector<Call>{
                            {"Log", {"0", "\xFE NUVARION: Activating Kalmir"}},
                            {"MenuFunction", {"60", "KALMIR /A"}},
                        }));
}

TEST(RunDialChek, RunsTheModuleOnlyWhenItsFileExists) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> lay_out;
    bool runs;
  };
  const Case cases[] = {
      {"absent", [](const TempDir&) {}, false},
      {"as named", [](const TempDir& d) { d.Write("pex/DIALCHEK.PEX", "x"); },
       true},
      {"lower case on disk",
       [](const TempDir& d) { d.Write("pex/dialchek.pex", "x"); }, true},
      {"a directory of that name",
       [](const TempDir& d) { d.Write("pex/DIALCHEK.PEX/inside", ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    c.lay_out(board);
    ScriptedHost host;
    host.config.SetPexDir(board.path() + "pex");
    {
      auto bound = host.Bind();
      RunDialChek();
    }
    std::vector<Call> expected;
    if (c.runs)
      expected.push_back(
          {"MenuFunction", {"60", board.path() + "pex\\DIALCHEK.PEX"}});
    EXPECT_EQ(host.calls, expected);
  }
}

}  // namespace
}  // namespace nuvarion
