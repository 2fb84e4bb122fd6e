#include "session/logon_welcome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/messages/jam/jam_base.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::session {
namespace {

namespace jam = board::jam;
using testing::TempDir;

// A board whose NUVARION.INI names area 2 as the welcome area.
struct WelcomeBoard {
  WelcomeBoard() {
    dir.Write("NUVARION.INI", "WelcomeMsgArea=2\r\n");
    config.dir = dir.path();
    config.lock_wait_seconds = 1;
    board::AreaConfig area;
    area.number = 2;
    area.name = "Welcome";
    area.base = dir.path() + "welcome";
    config.areas.push_back(area);
  }
  void Post(const std::string& to, const std::string& text) const {
    jam::Message m;
    m.subfields.push_back({jam::subfield::kSenderName, "Alex Sysop"});
    m.subfields.push_back({jam::subfield::kReceiverName, to});
    m.subfields.push_back({jam::subfield::kSubject, "Welcome"});
    m.text = text;
    uint32_t number = 0;
    std::string error;
    ASSERT_TRUE(jam::AppendMessage(config.areas[0].base, m, number, error))
        << error;
  }
  // Writes `crc` into the index entry at `position`, as another JAM tool
  // (or a CRC collision) may leave it: the index then names a message to
  // someone else.
  void SetIndexCrc(size_t position, uint32_t crc) const {
    std::fstream jdx(config.areas[0].base + ".jdx",
                     std::ios::in | std::ios::out | std::ios::binary);
    jdx.seekp(static_cast<std::streamoff>(position * 8));
    const char bytes[4] = {
        static_cast<char>(crc & 0xFF), static_cast<char>((crc >> 8) & 0xFF),
        static_cast<char>((crc >> 16) & 0xFF), static_cast<char>(crc >> 24)};
    jdx.write(bytes, 4);
  }
  std::string For(const std::string& name) const {
    host::UserRecord user;
    user.SetName(name);
    return LastWelcome(config, dir.path() + "node1/", user);
  }

  TempDir dir;
  board::BoardConfig config;
};

// The JAM CRC-32 of "ann caller" (the receiver name lower-cased), worked out
// apart from the board: binascii.crc32(b"ann caller") ^ 0xFFFFFFFF.
constexpr uint32_t kAnnCrc = 0x00A3FFE0;

TEST(LogonWelcomeTest, TheLastWelcomeToTheCallerIsFoundThroughTheIndex) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> posts;  // to, text
    int forged = -1;  // an index entry given Ann's CRC
    std::string shown;
  } cases[] = {
      {"no area yet", {}, -1, ""},
      {"none to her", {{"Bob", "Hi Bob"}, {"Eve", "Hi Eve"}}, -1, ""},
      {"the newer of two",
       {{"Ann Caller", "old"}, {"Bob", "Hi Bob"}, {"Ann Caller", "new\r"}},
       -1,
       "new"},
      {"the name in other letter case",
       {{"ANN CALLER", "caps"}, {"Bob", "Hi Bob"}},
       -1,
       "caps"},
      {"an entry that names someone else is passed over",
       {{"Ann Caller", "hers"}, {"Bob", "Hi Bob"}},
       1,
       "hers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WelcomeBoard board;
    for (const auto& [to, text] : c.posts) board.Post(to, text);
    if (c.forged >= 0)
      board.SetIndexCrc(static_cast<size_t>(c.forged), kAnnCrc);
    EXPECT_EQ(board.For("Ann Caller"), c.shown);
  }
}

}  // namespace
}  // namespace nuvarion::session
