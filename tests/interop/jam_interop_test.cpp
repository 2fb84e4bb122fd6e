// A real reader of the board's JAM bases: the npm package fidonet-jam reads
// every field back. (crashmail's SCAN is no reader: it damages the headers
// it exports, see docs/jam.md; tests/interop/ftn_interop_test.cpp has
// crashmail TOSS read the board's packets instead.) Outside CI a missing
// peer skips the test; under CI=true it fails it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "tests/support/board_fixture.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

namespace jam = board::jam;

const char kTitle[] =
    "Nuvarion 2.20\xE1"
    "1";  // ß is 0xE1 in CP437

class JamInteropTest : public ::testing::Test {
 protected:
  JamInteropTest() {
    board_.Write(
        "board.ini",
        "[Area 1]\nName = Sysop\nKind = local\nBase = msgbase/sysop\n"
        "[Area 2]\nName = Support\nKind = echo\nBase = msgbase/support\n"
        "[Area 3]\nName = Netmail\nKind = net\nBase = msgbase/netmail\n");
    board_.Write("AKA.PRO",
                 std::string("\x02\0\x18\x01\x01\0\0\0", 8));  // 2:280/1
    std::string error;
    EXPECT_TRUE(board::LoadBoardConfig(board_.path(), config_, error)) << error;
  }

  long Post(bool netmail, const std::string& from, const std::string& to,
            const std::string& subject, int area, const std::string& body) {
    board_.Write("node1/MSGTMP", body);
    board::MessageAreas areas(
        config_, [](const std::string& line) { ADD_FAILURE() << line; });
    const std::string work = board_.path() + "node1/";
    return netmail ? areas.PostNetmail(from, to, subject, area,
                                       host::NetAddress{2, 280, 7, 0}, work)
                   : areas.PostMessage(from, to, subject, area, 1, work);
  }

  // The message as the board's own reader sees it.
  jam::Message Stored(const std::string& base, size_t index) {
    jam::BaseReader reader;
    jam::Message m;
    std::string error;
    EXPECT_TRUE(reader.Open(board_.path() + base, error)) << error;
    EXPECT_EQ(reader.Read(index, m, error), jam::BaseReader::Slot::kMessage);
    return m;
  }

  TempDir board_;
  board::BoardConfig config_;
};

TEST_F(JamInteropTest, FidonetJamReadsEveryField) {
  const std::string script =
      std::string(NUVARION_SOURCE_DIR) + "/tests/interop/read_jam.js";
  REQUIRE_PEER(OnPath("node"), "node is not installed");
  REQUIRE_PEER(!FidonetJamModule().empty(),
               "fidonet-jam is not installed (npm ci in tests/interop)");

  const std::string body =
      std::string(kTitle) + " report\r\n\xC4\xC4 line\r\n\x1A";
  ASSERT_EQ(Post(false, kTitle, "Sysop", "New User", 1, body), 1);
  ASSERT_EQ(Post(false, kTitle, "All", "Hello", 2, body), 1);
  ASSERT_EQ(Post(false, "Caller", "All", "Second", 2, "Hi\r\n"), 2);
  ASSERT_EQ(Post(true, kTitle, "Sysop", "New User", 3, body), 1);

  const struct {
    const char* base;
    int count;
    struct Expect {
      const char* attribute;
      const char* from;
      const char* to;
      const char* subject;
      const char* to_addr;
      const char* text;
    } messages[2];
  } cases[] = {
      {"msgbase/sysop",
       1,
       {{"800005", "Nuvarion 2.20ß1", "Sysop", "New User", "",
         "Nuvarion 2.20ß1 report\\n── line\\n"}}},
      {"msgbase/support",
       2,
       // Echo posts end with the tear and origin lines.
       {{"1000005", "Nuvarion 2.20ß1", "All", "Hello", "",
         "Nuvarion 2.20ß1 report\\n── line\\n--- Nuvarion 2.20ß1\\n"
         " * Origin: Support (2:280/1)\\n"},
        {"1000005", "Caller", "All", "Second", "",
         "Hi\\n--- Nuvarion 2.20ß1\\n * Origin: Support (2:280/1)\\n"}}},
      {"msgbase/netmail",
       1,
       {{"2000001", "Nuvarion 2.20ß1", "Sysop", "New User", "2:280/7",
         "Nuvarion 2.20ß1 report\\n── line\\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    std::string expected =
        "fixed signature=4a414d00 active=" + std::to_string(c.count) +
        " base=1 modcounter=" + std::to_string(c.count) + "\n";
    for (int i = 0; i < c.count; ++i) {
      const auto& e = c.messages[i];
      const jam::Message stored = Stored(c.base, i);
      expected += '#';
      expected +=
          std::to_string(i + 1) + " attribute=" + e.attribute +
          "\nencoding=cp437\nfrom=" + e.from + "\nto=" + e.to +
          "\nsubj=" + e.subject + "\norigAddr=2:280/1\ntoAddr=" + e.to_addr +
          "\nmsgid=" + *stored.Find(jam::subfield::kMsgId) +
          "\npid=\ntimezone=" + *stored.Find(jam::subfield::kTzUtcInfo) +
          "\nkludges=CHRS: CP437 2\nindex to crc matches\n"
          "msgid crc matches\ntext=" +
          e.text + "\n";
    }
    ProcessResult r = RunProcess(
        {"/usr/bin/env", "node", script, board_.path() + c.base}, "");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
}  // namespace nuvarion::testing
