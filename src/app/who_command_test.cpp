#include "app/who_command.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/scripted_host.h"

namespace nuvarion::app {
namespace {

using nuvarion::testing::TempDir;

std::string RunNuvarion(const std::string& args, int& status) {
  std::string out;
  std::FILE* p = ::popen((std::string(NUVARION_BINARY) + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

TEST(Who, ListsTheNodesWhoseNoteExistsInUtf8) {
  TempDir board;
  board.Write("board.ini", "[Board]\r\nNodes = 3\r\n");
  board.Write("userdoes.1", "Using Nuvarion 2.20\xE1" "1 ");
  board.Write("userdoes.3", "Reading \x1B[2Jmail\r\n");
  board.Write("userdoes.4", "beyond the board's nodes");
  board::BoardConfig config;
  std::string error;
  ASSERT_TRUE(board::LoadBoardConfig(board.path(), config, error)) << error;
  const std::string expected =
      "Node 1: Using Nuvarion 2.20\xC3\x9F" "1\n"
      "Node 3: Reading \\x1b[2Jmail\n";
  EXPECT_EQ(NodeActivityListing(config), expected);

  int status = -1;
  EXPECT_EQ(RunNuvarion("who --board " + board.path(), status), expected);
  EXPECT_EQ(status, 0);
  RunNuvarion("who", status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace nuvarion::app
