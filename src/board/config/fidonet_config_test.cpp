// The FidoNet keys of board.ini as the board reads them, and the values it
// refuses with the reason it gives.
#include "board/config/fidonet_config.h"

#include <gtest/gtest.h>

#include "board/config/board_config.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

constexpr char kArea[] = "[Area 2]\nKind = echo\nBase = msgbase/echo\n";

TEST(FidoNetConfigTest, ReadsFoldersLinksAndAreaKeys) {
  testing::TempDir dir;
  dir.Write("board.ini", std::string(kArea) +
                             "Tag = NUV.TEST\nOrigin = Board A\n"
                             "Links = 1:234/6 2:280/2.1, 2:280/3\n"
                             "[FidoNet]\nInbound = /var/spool/in\n"
                             "[Link 1:234/6]\nPacketPassword = s3cret\n"
                             "BinkpPassword = other\n");
  BoardConfig c;
  std::string error;
  ASSERT_TRUE(LoadBoardConfig(dir.path(), c, error)) << error;
  const std::string d = dir.path();  // ends with /
  EXPECT_TRUE(c.fidonet.configured);
  EXPECT_EQ(c.fidonet.inbound, "/var/spool/in/");
  EXPECT_EQ(c.fidonet.outbound, d + "outbound/");
  EXPECT_EQ(c.fidonet.bad_packets, d + "inbound/bad/");
  ASSERT_EQ(c.fidonet.links.size(), 1u);
  EXPECT_EQ(c.fidonet.links[0].address, (host::NetAddress{1, 234, 6, 0}));
  EXPECT_EQ(c.fidonet.links[0].packet_password, "s3cret");
  EXPECT_EQ(c.fidonet.links[0].binkp_password, "other");
  const AreaConfig& a = *c.FindArea(2);
  EXPECT_EQ(a.tag, "NUV.TEST");
  EXPECT_EQ(a.origin, "Board A");
  EXPECT_EQ(a.links, (std::vector<host::NetAddress>{
                         {1, 234, 6, 0}, {2, 280, 2, 1}, {2, 280, 3, 0}}));
}

TEST(FidoNetConfigTest, RefusesWhatItCannotRead) {
  const struct {
    const char* ini;
    int line;  // of board.ini: kArea's lines come first
    const char* error;
  } cases[] = {
      {"[Link 1:234]\n", 4,
       "[Link 1:234] wants a link address as zone:net/node, e.g. [Link "
       "1:234/6]"},
      {"[Link 1:234/6]\n[Link 1:234/6.0]\n", 5,
       "link 1:234/6 is defined twice"},
      {"[Link 1:234/6]\nPacketPassword = ninechars\n", 5,
       "[Link 1:234/6] PacketPassword is longer than 8 characters"},
      {"Links = 1:234/6 234/7\n", 4,
       "[Area 2] Links holds \"234/7\", which is no address (zone:net/node)"},
      {"Links = 0:234/6\n", 4,
       "[Area 2] Links holds \"0:234/6\", which is no address "
       "(zone:net/node)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    testing::TempDir dir;
    dir.Write("board.ini", std::string(kArea) + c.ini);
    BoardConfig config;
    std::string error;
    EXPECT_FALSE(LoadBoardConfig(dir.path(), config, error));
    EXPECT_EQ(error, dir.path() + "board.ini line " + std::to_string(c.line) +
                         ": " + c.error);
  }
}

}  // namespace
}  // namespace nuvarion::board
