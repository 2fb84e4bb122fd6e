#include "account/node_activity.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using testing::ScriptedHost;
using testing::TempDir;

constexpr char kNote[] =
    "Using Nuvarion 2.20\xE1"
    "1 ";

class NodeActivityTest : public ::testing::Test {
 protected:
  void On(int nodes, int16_t node) { Set(nodes, node, 1); }
  void Off(int nodes, int16_t node) { Set(nodes, node, 0); }
  void Set(int nodes, int16_t node, int16_t on) {
    ScriptedHost host;
    host.records.system_dir = sys.path();
    host.records.node = node;
    host.config.SetNodes(static_cast<int16_t>(nodes));
    auto bound = host.Bind();
    SetNodeActivity(on);
    EXPECT_TRUE(host.calls.empty());
  }
  TempDir sys;
};

TEST_F(NodeActivityTest, NoteIsExactlyTheTwentyTwoBytesOnABoardOfSeveralNodes) {
  ASSERT_EQ(sizeof kNote - 1, 22u);
  sys.Write("userdoes.12", std::string(100, 'x'));  // an old, longer note
  On(2, 12);
  EXPECT_EQ(sys.Read("userdoes.12"), kNote);
  On(4, 3);
  EXPECT_EQ(sys.Read("userdoes.3"), kNote);
  Off(2, 12);
  EXPECT_FALSE(sys.Exists("userdoes.12"));
  EXPECT_TRUE(sys.Exists("userdoes.3"));  // another node's note stays
  Off(2, 12);                             // nothing left to remove
}

TEST_F(NodeActivityTest,
       SingleNodeBoardWritesNothingButStillRemovesAStaleNote) {
  for (int nodes : {1, 0}) {
    On(nodes, 1);
    EXPECT_FALSE(sys.Exists("userdoes.1"));
  }
  sys.Write("userdoes.1", "stale");
  Off(1, 1);
  EXPECT_FALSE(sys.Exists("userdoes.1"));
}

TEST_F(NodeActivityTest, OtherArgumentsDoNothing) {
  sys.Write("userdoes.2", "kept");
  Set(2, 2, 2);
  Set(2, 2, -1);
  EXPECT_EQ(sys.Read("userdoes.2"), "kept");
}

}  // namespace
}  // namespace nuvarion
