// check on the FidoNet part of board.ini: each case is the demo board with
// a FidoNet setup appended to board.ini (and NUVARION.INI changed), and the
// one problem it must give.
#include <gtest/gtest.h>

#include "board/demo/demo_board.h"
#include "sysop/config_check.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::sysop {
namespace {

// Area 4 of the demo board is its echo area; these lines continue it.
constexpr char kLinked[] =
    "Tag = NUV.TEST\nLinks = 2:280/2\n[FidoNet]\n"
    "[Link 2:280/2]\nPacketPassword = s3cret\n";

struct Case {
  const char* name;
  std::string board_ini;  // appended
  const char* msgarea;    // MSGAREA of NUVARION.INI, nullptr: as it is
  Severity severity;
  std::string file;
  std::string text;  // "" when there must be no FidoNet problem at all
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FidoNetCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(FidoNetCheckTest, FindsTheProblem) {
  const Case& c = GetParam();
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(board::LayOutDemoBoard(dir.path(), error)) << error;
  dir.Write("board.ini", dir.Read("board.ini") + c.board_ini);
  if (c.msgarea != nullptr) {
    std::string ini = dir.Read("NUVARION.INI");
    const size_t at = ini.find("MSGAREA=1\r");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 9, std::string("MSGAREA=") + c.msgarea);
    dir.Write("NUVARION.INI", ini);
  }
  CheckReport report;
  ASSERT_TRUE(CheckBoardConfig(dir.path() + "/", report, error)) << error;
  std::string found;
  for (const Problem& p : report.problems) {
    const bool fido = p.text.find("link") != std::string::npos ||
                      p.text.find("Tag") != std::string::npos ||
                      p.text.find("FidoNet") != std::string::npos ||
                      p.text.find("ftn ") != std::string::npos;
    if (!fido) continue;
    found += p.file + ": " + p.text + "\n";
    if (!c.text.empty() && p.text.find(c.text) != std::string::npos) {
      EXPECT_EQ(p.severity, c.severity);
      EXPECT_EQ(p.file, c.file);
      return;
    }
  }
  EXPECT_TRUE(c.text.empty() && found.empty()) << found;
}

const Case kCases[] = {
    {"a sound setup", kLinked, nullptr, Severity::kWarning, "", ""},
    {"the report into a linked echo area", kLinked, "4", Severity::kWarning,
     "NUVARION.INI",
     "MSGAREA 4 (Nuvarion support echo) is an echo area with links: each new "
     "caller's answers (address, phone numbers, birth date) go to every "
     "linked board"},
    {"an echo area without a Tag",
     "Links = 2:280/2\n[FidoNet]\n[Link 2:280/2]\nPacketPassword = x\n",
     nullptr, Severity::kError, "board.ini",
     "Area 4 (Nuvarion support echo) is an echo area without a Tag"},
    {"a link without a section", "Tag = NUV.TEST\nLinks = 2:280/3\n[FidoNet]\n",
     nullptr, Severity::kError, "board.ini",
     "names the link 2:280/3, but board.ini has no [Link 2:280/3] section"},
    {"a link without any password",
     "Tag = NUV.TEST\nLinks = 2:280/2\n[Link 2:280/2]\n", nullptr,
     Severity::kWarning, "board.ini",
     "Link 2:280/2 has neither a PacketPassword nor a BinkpPassword"},
    {"a misspelt FidoNet key",
     std::string(kLinked) + "[FidoNet]\nOutbond = out\n", nullptr,
     Severity::kError, "board.ini",
     "Did you mean Outbound? Until it is, ftn scan writes packets to "
     "outbound/"},
    {"links with no FidoNet set up", "Tag = NUV.TEST\nLinks = 2:280/2\n",
     nullptr, Severity::kWarning, "board.ini",
     "names links, but board.ini has no [FidoNet] or [Link] section"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FidoNetCheckTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace nuvarion::sysop
