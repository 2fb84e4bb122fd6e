// The sysop report and the welcome message of a real run on the demo board,
// read back from the JAM bases by an independent reader (the npm package
// fidonet-jam).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/board_fixture.h"
#include "tests/support/demo_answers.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

// Prints the messages of one base as lines "from|to|subject|to address",
// each followed by its text (line ends as LF) and a line "--".
constexpr char kReader[] = R"(
const JAM = require(process.argv[2]);
const base = JAM(process.argv[3]);
const opts = {defaultEncoding: 'cp437'};
const fail = (e) => { console.error(String(e)); process.exit(1); };
base.readJDX((err) => {
  if (err) fail(err);
  const next = (n) => {
    if (n > base.size()) return;
    base.readHeader(n, (e, h) => {
      if (e) fail(e);
      const d = base.decodeHeader(h, opts);
      base.decodeMessage(h, opts, (e2, text) => {
        if (e2) fail(e2);
        process.stdout.write([d.from, d.to, d.subj, d.toAddr || ''].join('|') +
                             '\n' + text + '--\n');
        next(n + 1);
      });
    });
  };
  next(1);
});
)";

class MessagingE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = FidonetJamModule();
    REQUIRE_PEER(!module_.empty(),
                 "node or fidonet-jam missing (npm ci in tests/interop)");
    board.files().Write("jam_reader.js", kReader);
  }
  // The messages of a base, as the reader prints them.
  std::string Read(const std::string& base) const {
    ProcessResult r =
        RunProcess({"/usr/bin/env", "node", board.dir() + "jam_reader.js",
                    module_, board.dir() + "msgbase/" + base},
                   "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  TestBoard board;
  std::string module_;
};

TEST_F(MessagingE2e, ReportReachesTheSysopAndTheWelcomeTheCaller) {
  ProcessResult r =
      board.Run("Ann Caller", DemoAnswers(), {"--today", "2026-01-31"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\n\x07Saved message #\x03"
                       "1\n"),
            std::string::npos)
      << Visible(r.out);

  const std::string report = Read("sysop");
  EXPECT_EQ(report.rfind("Nuvarion 2.20\xC3\x9F"
                         "1|Alex Sysop|New User|\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find(" > NewUser information about Ann Caller\n"),
            std::string::npos);
  EXPECT_NE(
      report.find("Country                                          : USA"),
      std::string::npos)
      << report;

  // The demo template with the upgraded level, its limits from LIMITS.PRO
  // and EXPDATE=3 from 31 January: the end of April.
  const std::string welcome = Read("welcome");
  EXPECT_EQ(welcome,
            "Alex Sysop|Ann Caller|Welcome|\n"
            "Hello Ann Caller,\n\n"
            "welcome to the board! Your answers have reached Alex Sysop, and "
            "your account is\n"
            "ready:\n\n"
            "  Security level ........ 20\n"
            "  Time per day .......... 60 minutes\n"
            "  Downloads per day ..... 2000 KB\n"
            "  Valid until ........... 04/30/26 (then level 10)\n\n"
            "Have fun, and mind the ~ in your file names.\n\n"
            "Alex Sysop\n--\n");
}

TEST_F(MessagingE2e, NetmailReportGoesToTheBoardsOwnAddress) {
  std::string ini = board.files().Read("NUVARION.INI");
  for (auto [from, to] :
       {std::pair{"MSGTYPE=E", "MSGTYPE=N"}, {"MSGAREA=1", "MSGAREA=3"}}) {
    const size_t at = ini.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at, std::string(from).size(), to);
  }
  board.files().Write("NUVARION.INI", ini);
  ProcessResult r = board.Run("Ann Caller", DemoAnswers());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(board.Log().find("NUVARION: Writing message to 2:280/1.0\n"),
            std::string::npos)
      << board.Log();
  const std::string netmail = Read("netmail");
  EXPECT_EQ(netmail.rfind("Nuvarion 2.20\xC3\x9F"
                          "1|Alex Sysop|New User|2:280/1",
                          0),
            0u)
      << netmail;
  EXPECT_NE(netmail.find(" > NewUser information about Ann Caller\n"),
            std::string::npos);
}

}  // namespace
}  // namespace nuvarion::testing
