// Real readers of the board's JAM bases: the npm package fidonet-jam reads
// every field back, and Debian's crashmail exports echomail and netmail
// from them into a packet. Outside CI a missing peer skips the test; under
// CI=true it fails it.
#include <dirent.h>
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
       {{"1000005", "Nuvarion 2.20ß1", "All", "Hello", "",
         "Nuvarion 2.20ß1 report\\n── line\\n"},
        {"1000005", "Caller", "All", "Second", "", "Hi\\n"}}},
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

// crashmail on 64-bit Debian misreads any 32-bit size or offset that has a
// byte of 0x80 or more (it sign-extends the bytes), so it can read only
// messages whose subfields take fewer than 128 bytes and whose text and
// header lie early in the files. The messages below stay inside that, so
// what is checked is the format, not crashmail's limits.
TEST_F(JamInteropTest, CrashmailExportsEchoAndNetmail) {
  REQUIRE_PEER(OnPath("crashmail"),
               "crashmail is not installed (apt-get install crashmail)");
  ASSERT_EQ(Post(false, "Nuvarion", "All", "Echo test", 2, "Hello echo\r\n"),
            1);
  ASSERT_EQ(Post(true, "Nuvarion", "Me", "Net", 3, "Hello net\r\n"), 1);
  for (const char* base : {"msgbase/support", "msgbase/netmail"}) {
    ASSERT_LT(Stored(base, 0).header.subfield_len, 128u) << base;
  }

  TempDir cm;
  for (const char* d : {"in/", "out/", "tmp/", "pkt/"})
    cm.Write(std::string(d) + ".keep", "");
  const std::string t = cm.path();
  const std::string b = board_.path();
  cm.Write("crashmail.prefs",
           "SYSOP \"Sysop\"\n"
           "LOGFILE \"" +
               t +
               "crashmail.log\"\nLOGLEVEL 5\n"
               "DUPEFILE \"" +
               t +
               "dupes\" 200\n"
               "INBOUND \"" +
               t + "in\"\nOUTBOUND \"" + t +
               "out\"\n"
               "TEMPDIR \"" +
               t + "tmp\"\nCREATEPKTDIR \"" + t +
               "tmp\"\n"
               "PACKETDIR \"" +
               t + "pkt\"\nSTATSFILE \"" + t +
               "stats\"\n"
               "AKA 2:280/1\n"
               "NODE 2:280/5 \"\" \"\" AUTOADD\n"
               "ROUTE \"*:*/*.*\" \"2:280/5\" 2:280/1\n"
               "NETMAIL \"NETMAIL\" 2:280/1 JAM \"" +
               b +
               "msgbase/netmail\"\n"
               "AREA \"BADAREA\" 2:280/1 JAM \"" +
               t +
               "bad\"\n"
               "AREA \"NUVSUPPORT\" 2:280/1 JAM \"" +
               b +
               "msgbase/support\"\n"
               "EXPORT 2:280/5\n");
  ProcessResult r = RunProcess(
      {"/usr/bin/env", "crashmail", "SETTINGS", t + "crashmail.prefs", "SCAN"},
      "");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;

  // Echomail goes to PACKETDIR, netmail to the outbound as NODE.out.
  std::string packets;
  for (const char* folder : {"pkt", "out"}) {
    DIR* dir = ::opendir((t + folder).c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      const std::string ext =
          name.size() > 4 ? name.substr(name.size() - 4) : "";
      if (ext == ".pkt" || ext == ".out") {
        packets += cm.Read(std::string(folder) + "/" + name);
      }
    }
    ::closedir(dir);
  }
  ASSERT_FALSE(packets.empty()) << r.out;
  const std::string parts[] = {
      "AREA:NUVSUPPORT", std::string("Echo test\0", 10), "Hello echo\r",
      // The netmail's packed header: from node 1 to node 7, both of net 280
      // (routed through 2:280/5).
      std::string("\x02\0\x01\0\x07\0\x18\x01\x18\x01", 10),
      std::string("Net\0", 4), "Hello net\r", std::string("Nuvarion\0", 9),
      "MSGID: 2:280/1 "};
  for (const std::string& part : parts) {
    EXPECT_NE(packets.find(part), std::string::npos)
        << Visible(part) << " in " << Visible(packets);
  }
}

}  // namespace
}  // namespace nuvarion::testing
