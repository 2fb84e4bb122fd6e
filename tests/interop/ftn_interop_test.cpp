// Real peers on both sides of the board's FidoNet mail, never the board on
// both ends of a step that a peer could take:
//  - two boards on loopback, each with Debian's binkd: a new caller's report
//    posted at A goes out with `ftn scan`, over binkp to B, in with `ftn
//    toss`, and `answers` at B equals `answers` at A;
//  - crashmail TOSS reads A's packet and stores A's address as the origin,
//    and forwards it; the board's toss reads crashmail's packet.
// After every step every base is compared byte for byte with what it was:
// untouched where the step has no business, and at A's scan nothing but the
// SENT bit, DateProcessed and the modification counter.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/messages/jam/jam_base.h"
#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"
#include "tests/terminal/served_caller.h"

namespace nuvarion::testing {
namespace {

namespace fs = std::filesystem;
namespace jam = board::jam;

using Snapshot = std::map<std::string, std::string>;  // file, bytes

uint32_t At32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Every file of the board's message bases.
Snapshot Bases(const TestBoard& board) {
  Snapshot s;
  const fs::path root = fs::path(board.dir()) / "msgbase";
  if (!fs::exists(root)) return s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), board.dir()).string();
    s[rel] = board.files().Read(rel);
  }
  return s;
}

void ExpectSame(const Snapshot& before, const Snapshot& after,
                const std::string& step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(before.size(), after.size());
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name << " is gone";
    EXPECT_TRUE(it->second == bytes) << name << " changed";
  }
}

// A scan may change only, in .jhr: the modification counter (bytes 8-11 of
// the fixed header) and, of each message it sent, DateProcessed (44-47 of
// the message header) and the SENT bit (0x10) of the attribute (52-55).
// Returns how many messages were marked.
size_t ExpectOnlySentMarked(const Snapshot& before, const Snapshot& after) {
  size_t marked = 0;
  EXPECT_EQ(before.size(), after.size());
  for (const auto& [name, old] : before) {
    SCOPED_TRACE(name);
    const std::string& now = after.at(name);
    if (!name.ends_with(".jhr")) {
      EXPECT_TRUE(old == now) << "changed";
      continue;
    }
    if (old.size() != now.size()) {
      ADD_FAILURE() << "size changed";
      continue;
    }
    std::vector<bool> may(now.size(), false);
    for (size_t i = 8; i < 12; ++i) may[i] = true;
    const std::string jdx = after.at(name.substr(0, name.size() - 4) + ".jdx");
    for (size_t r = 0; r + 8 <= jdx.size(); r += 8) {
      const size_t h = At32(jdx, r + 4);
      if (At32(old, h + 52) == At32(now, h + 52)) continue;
      EXPECT_EQ(At32(now, h + 52), At32(old, h + 52) | 0x10);
      EXPECT_NE(At32(now, h + 44), 0u);
      for (size_t i = 44; i < 48; ++i) may[h + i] = true;
      for (size_t i = 52; i < 56; ++i) may[h + i] = true;
      ++marked;
    }
    for (size_t i = 0; i < now.size(); ++i) {
      if (!may[i] && old[i] != now[i]) {
        ADD_FAILURE() << "byte " << i << " changed";
        break;
      }
    }
  }
  return marked;
}

jam::Message Only(const std::string& base) {
  jam::BaseReader reader;
  std::string error;
  jam::Message m;
  EXPECT_TRUE(reader.Open(base, error)) << error;
  EXPECT_EQ(reader.size(), 1u) << base;
  EXPECT_EQ(reader.Read(0, m, error), jam::BaseReader::Slot::kMessage) << error;
  return m;
}

std::vector<std::string> All(const jam::Message& m, uint16_t id) {
  std::vector<std::string> out;
  for (const jam::Subfield& s : m.subfields) {
    if (s.id == id) out.push_back(s.data);
  }
  return out;
}

// The packets (*.pkt) of a folder.
std::vector<std::string> Packets(const std::string& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".pkt") out.push_back(e.path().string());
  }
  return out;
}

// A demo board at `address` (AKA.PRO) whose echo area 4 carries
// NUVARION.TEST with one link, and whose reports go to that area.
void MakeFidoBoard(const TestBoard& b, uint16_t node, uint16_t link,
                   const std::string& password) {
  const std::string aka = {
      '\x02', '\0', '\x18', '\x01', static_cast<char>(node), '\0', '\0', '\0'};
  b.files().Write("AKA.PRO", aka);
  const std::string l = "2:280/" + std::to_string(link);
  b.files().Write("board.ini", b.files().Read("board.ini") +
                                   "Tag = NUVARION.TEST\nOrigin = Board " +
                                   std::to_string(node) + "\nLinks = " + l +
                                   "\n\n[FidoNet]\n\n[Link " + l +
                                   "]\nPacketPassword = " + password +
                                   "\nBinkpPassword = " + password + "\n");
  std::string ini = b.files().Read("NUVARION.INI");
  const size_t at = ini.find("MSGAREA=1\r");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 10, "MSGAREA=4\r");
  b.files().Write("NUVARION.INI", ini);
}

// binkd's configuration for a board: its own port, the other's.
std::string BinkdConfig(const TestBoard& b, uint16_t node, int port,
                        uint16_t link, int link_port) {
  const std::string d = b.dir();
  return "domain fidonet " + d + "/outbound 2\naddress 2:280/" +
         std::to_string(node) +
         "@fidonet\nsysname \"Test\"\nsysop \"Sysop\"\nlocation \"Loop\"\n"
         "nodeinfo 115200,TCP,BINKP\niport " +
         std::to_string(port) + "\nlisten 127.0.0.1\ninbound " + d +
         "/inbound\ninbound-nonsecure " + d + "/insecure\ntemp-inbound " + d +
         "/tmp\nlog " + d + "/binkd.log\nloglevel 4\nnode 2:280/" +
         std::to_string(link) +
         "@fidonet 127.0.0.1:" + std::to_string(link_port) + " s3cret\n";
}

TEST(FtnInteropTest, AReportTravelsBetweenTwoBoardsOverBinkd) {
  const std::string binkd = FindSystemProgram("binkd");
  REQUIRE_PEER(!binkd.empty(),
               "binkd is not installed (apt-get install binkd)");
  TestBoard a, b;
  MakeFidoBoard(a, 1, 2, "s3cret");
  MakeFidoBoard(b, 2, 1, "s3cret");
  if (::testing::Test::HasFatalFailure()) return;
  for (const TestBoard* t : {&a, &b}) {
    for (const char* d : {"inbound/", "insecure/", "tmp/", "outbound/"})
      t->files().Write(std::string(d) + ".keep", "");
  }
  ASSERT_EQ(a.Run("Ann Caller", DemoAnswers()).exit_code, 0) << a.Log();
  const Snapshot a0 = Bases(a), b0 = Bases(b);
  ASSERT_FALSE(a0.empty());

  ProcessResult scan = a.Nuvarion({"ftn", "scan", "--board", a.dir()});
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  const Snapshot a1 = Bases(a);
  EXPECT_EQ(ExpectOnlySentMarked(a0, a1), 1u);
  ExpectSame(b0, Bases(b), "B at A's scan");
  ASSERT_TRUE(a.files().Exists("outbound/01180002.out")) << scan.err;

  const int port_a = FreeLoopbackPort(), port_b = FreeLoopbackPort();
  ASSERT_GT(port_a, 0);
  ASSERT_GT(port_b, 0);
  ASSERT_NE(port_a, port_b);
  a.files().Write("binkd.cfg", BinkdConfig(a, 1, port_a, 2, port_b));
  b.files().Write("binkd.cfg", BinkdConfig(b, 2, port_b, 1, port_a));
  {
    Daemon server({binkd, "-s", b.dir() + "/binkd.cfg"},
                  b.dir() + "/binkd.out");
    ASSERT_TRUE(server.ListeningOn(port_b)) << b.files().Read("binkd.out");
    // -p: poll once, and quit when nothing is left to send.
    ProcessResult poll =
        RunProcess({binkd, "-p", "-P", "2:280/2", a.dir() + "/binkd.cfg"}, "");
    ASSERT_EQ(poll.exit_code, 0) << poll.err << a.files().Read("binkd.log");
  }
  EXPECT_FALSE(a.files().Exists("outbound/01180002.out"));
  ASSERT_EQ(Packets(b.dir() + "/inbound").size(), 1u)
      << b.files().Read("binkd.log");
  ExpectSame(a1, Bases(a), "A after binkd");
  ExpectSame(b0, Bases(b), "B after binkd");

  ProcessResult toss = b.Nuvarion({"ftn", "toss", "--board", b.dir()});
  ASSERT_EQ(toss.exit_code, 0) << toss.err;
  EXPECT_TRUE(Packets(b.dir() + "/inbound").empty());
  ExpectSame(a1, Bases(a), "A at B's toss");
  const jam::Message sent = Only(a.dir() + "/msgbase/support");
  const jam::Message got = Only(b.dir() + "/msgbase/support");
  // The text arrives as it was stored, tear and origin lines included.
  EXPECT_EQ(Visible(got.text), Visible(sent.text));
  EXPECT_NE(sent.text.find("\r * Origin: Board 1 (2:280/1)\r"),
            std::string::npos);
  for (uint16_t id : {jam::subfield::kSenderName, jam::subfield::kReceiverName,
                      jam::subfield::kSubject, jam::subfield::kMsgId,
                      jam::subfield::kTzUtcInfo, jam::subfield::kOAddress}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(All(got, id), All(sent, id));
  }
  EXPECT_EQ(All(got, jam::subfield::kFtsKludge),
            All(sent, jam::subfield::kFtsKludge));
  EXPECT_EQ(got.header.date_written, sent.header.date_written);
  EXPECT_EQ(All(got, 2001), std::vector<std::string>{"280/1 2"});
  ProcessResult read =
      b.Nuvarion({"msg", "read", "--board", b.dir(), "4", "1"});
  EXPECT_NE(read.out.find("\nSEEN-BY: 280/1 2\n@PATH: 280/1 2\n"),
            std::string::npos)
      << read.out;

  ProcessResult answers_a = a.Nuvarion({"answers", "--board", a.dir()});
  ProcessResult answers_b = b.Nuvarion({"answers", "--board", b.dir()});
  ASSERT_EQ(answers_a.exit_code, 0) << answers_a.err;
  ASSERT_EQ(answers_b.exit_code, 0) << answers_b.err;
  EXPECT_NE(answers_a.out.find("Ann Caller"), std::string::npos);
  EXPECT_EQ(answers_b.out, answers_a.out);
}

std::string CrashmailPrefs(const std::string& t) {
  return "SYSOP \"Sysop\"\nLOGFILE \"" + t + "/log\"\nLOGLEVEL 5\n" +
         "DUPEFILE \"" + t + "/dupes\" 200\nINBOUND \"" + t + "/in\"\n" +
         "OUTBOUND \"" + t + "/out\"\nTEMPDIR \"" + t + "/tmp\"\n" +
         "CREATEPKTDIR \"" + t + "/tmp\"\nPACKETDIR \"" + t + "/pkt\"\n" +
         "STATSFILE \"" + t + "/stats\"\nIMPORTSEENBY\nAKA 2:280/2\n" +
         "NODE 2:280/1 \"\" \"s3cret\"\nNODE 2:280/3 \"\" \"pw3\"\n" +
         "NETMAIL \"NETMAIL\" 2:280/2 JAM \"" + t + "/netmail\"\n" +
         "AREA \"BADAREA\" 2:280/2 JAM \"" + t + "/bad\"\n" +
         "AREA \"NUVARION.TEST\" 2:280/2 JAM \"" + t + "/test\"\n" +
         "EXPORT 2:280/1 2:280/3\n";
}

TEST(FtnInteropTest, CrashmailTossesOurPacketAndWeTossItsForward) {
  REQUIRE_PEER(OnPath("crashmail"),
               "crashmail is not installed (apt-get install crashmail)");
  TestBoard a, c;
  MakeFidoBoard(a, 1, 2, "s3cret");
  MakeFidoBoard(c, 3, 2, "pw3");
  ASSERT_EQ(a.Run("Ann Caller", DemoAnswers()).exit_code, 0) << a.Log();
  ASSERT_EQ(a.Nuvarion({"ftn", "scan", "--board", a.dir()}).exit_code, 0);
  const Snapshot a1 = Bases(a), c0 = Bases(c);

  // crashmail is 2:280/2, the hub between A and C.
  TempDir cm;
  for (const char* d : {"in/", "out/", "tmp/", "pkt/"})
    cm.Write(std::string(d) + ".keep", "");
  cm.Write("in/0000abcd.pkt", a.files().Read("outbound/01180002.out"));
  cm.Write("prefs", CrashmailPrefs(cm.path()));
  ProcessResult r = RunProcess(
      {"/usr/bin/env", "crashmail", "SETTINGS", cm.path() + "/prefs", "TOSS"},
      "");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Imported messages:      1"), std::string::npos)
      << r.out;
  ExpectSame(a1, Bases(a), "A after crashmail TOSS");
  ExpectSame(c0, Bases(c), "C after crashmail TOSS");
  const jam::Message hub = Only(cm.path() + "/test");
  EXPECT_EQ(All(hub, jam::subfield::kOAddress),
            std::vector<std::string>{"2:280/1"});
  EXPECT_EQ(
      All(hub, jam::subfield::kSenderName),
      All(Only(a.dir() + "/msgbase/support"), jam::subfield::kSenderName));

  // What crashmail sent on to 2:280/3, tossed at C.
  const std::vector<std::string> forwarded = Packets(cm.path() + "/pkt");
  ASSERT_EQ(forwarded.size(), 1u) << r.out;
  fs::create_directories(c.dir() + "/inbound");
  fs::copy_file(forwarded[0], c.dir() + "/inbound/" +
                                  fs::path(forwarded[0]).filename().string());
  ProcessResult toss = c.Nuvarion({"ftn", "toss", "--board", c.dir()});
  ASSERT_EQ(toss.exit_code, 0) << toss.err;
  ExpectSame(a1, Bases(a), "A at C's toss");
  const jam::Message got = Only(c.dir() + "/msgbase/support");
  const jam::Message sent = Only(a.dir() + "/msgbase/support");
  EXPECT_EQ(Visible(got.text), Visible(sent.text));
  EXPECT_EQ(All(got, jam::subfield::kOAddress),
            std::vector<std::string>{"2:280/1"});
  EXPECT_EQ(All(got, 2001), std::vector<std::string>{"280/1 2 3"});
  EXPECT_EQ(All(got, 2002), std::vector<std::string>{"280/1 2 3"});
  EXPECT_EQ(c.Nuvarion({"answers", "--board", c.dir()}).out,
            a.Nuvarion({"answers", "--board", a.dir()}).out);
}

}  // namespace
}  // namespace nuvarion::testing
