#include "board/session/session_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

struct Settled {
  std::vector<std::string> log;
  std::string All() const {
    std::string all;
    for (const std::string& l : log) all += l + "\n";
    return all;
  }
};

// A board folder of its own for each case, with node 1's work folder.
struct Node {
  Node() {
    config.dir = dir.path();
    config.bad_dir = dir.path() + "badmail/";
  }
  // A bad-mail folder that cannot be made: a file holds its name, as on a
  // full disk nothing new can be written.
  void BreakBadMail() const { dir.Write("badmail", "not a folder"); }
  std::string Work() const { return dir.path() + "node1/"; }
  // The session settling its own end, with its transcript.
  Settled Own(const std::string& transcript) const {
    SessionEnd end;
    end.node = 1;
    end.work_dir = Work();
    end.caller = "Eve";
    end.transcript = transcript;
    Settled s;
    SettleSession(config, end,
                  [&](const std::string& line) { s.log.push_back(line); });
    return s;
  }
  // The next session settling what a dead one left.
  Settled Dead() const {
    Settled s;
    SettleLeftovers(config, 1, Work(),
                    [&](const std::string& line) { s.log.push_back(line); });
    return s;
  }
  // The bad mail the log says was kept.
  std::string Kept(const Settled& s) const {
    std::string kept;
    for (const std::string& l : s.log) {
      const size_t at = l.find("kept in " + config.bad_dir);
      if (at != std::string::npos)
        kept += dir.Read(l.substr(at + 8 + dir.path().size()));
    }
    return kept;
  }

  TempDir dir;
  BoardConfig config;
};

// A log line about the answers names where they are: never a report file
// the module could not write into (a full disk left it empty).
TEST(SessionEndTest, NoLineSendsTheSysopToAnEmptyReportFile) {
  const struct {
    const char* what;
    std::string report;  // NUVARION.TMP as the module left it
    bool bad_mail_works;
    std::string says;   // a line holds this
    std::string never;  // no line holds this
  } cases[] = {
      {"empty, nothing writable", "", false,
       "the answers of Eve reached no report and cannot be kept",
       "NUVARION.TMP"},
      {"empty, bad mail writable", "", true,
       "the answers of Eve reached no report; the board's own copy is kept "
       "in ",
       "NUVARION.TMP"},
      {"answers in it, nothing writable", "Your real name : Eve\r\n", false,
       "the answers of Eve stay in " + std::string("@node1/NUVARION.TMP"),
       "\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Node node;
    node.dir.Write("node1/NUVARION.TMP", c.report);
    if (!c.bad_mail_works) node.BreakBadMail();
    const Settled s = node.Own("Your real name : Eve\r\n");
    std::string says = c.says;
    if (const size_t at = says.find('@'); at != std::string::npos)
      says.replace(at, 1, node.dir.path());
    EXPECT_NE(s.All().find(says), std::string::npos) << s.All();
    EXPECT_EQ(s.All().find(c.never), std::string::npos) << s.All();
  }
}

// What a session that died left in its node folder, as the next session on
// the node finds it: the answers are kept from wherever they were.
TEST(SessionEndTest, LeftoversOfADeadSessionAreKeptFromWhereTheyWere) {
  const struct {
    const char* what;
    bool mark, report, draft, bad_mail_works;
    const char* kept;  // in bad mail; "" for nothing
    bool mark_stays;
  } cases[] = {
      {"answers in MSGTMP on their way to a post", true, false, true, true,
       "DRAFT", false},
      {"MSGTMP after the post (no mark)", false, false, true, true, "", false},
      {"killed while copying: the report file wins", true, true, true, true,
       "REPORT", false},
      {"the mark and nothing else", true, false, false, true, "", false},
      {"bad mail cannot be written", true, false, true, false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Node node;
    node.dir.Write("node1/x", "");
    if (c.mark) node.dir.Write("node1/REPORT.OPN", "Eve");
    if (c.report) node.dir.Write("node1/NUVARION.TMP", "REPORT\r\n");
    if (c.draft) node.dir.Write("node1/MSGTMP", "DRAFT\r\n");
    if (!c.bad_mail_works) node.BreakBadMail();
    const Settled s = node.Dead();
    const std::string bad = node.Kept(s);
    if (*c.kept == '\0') {
      EXPECT_EQ(bad.find("REPORT"), std::string::npos) << bad;
      EXPECT_EQ(bad.find("DRAFT"), std::string::npos) << bad;
    } else {
      EXPECT_NE(bad.find("The answers of an earlier caller on node 1, not "
                         "delivered to the sysop\r\n\r\n"),
                std::string::npos)
          << bad;
      EXPECT_NE(bad.find(c.kept), std::string::npos) << s.All();
      EXPECT_EQ(bad.find(std::string(c.kept) == "DRAFT" ? "REPORT" : "DRAFT"),
                std::string::npos)
          << bad;
    }
    EXPECT_EQ(node.dir.Exists("node1/REPORT.OPN"), c.mark_stays) << s.All();
    if (c.mark_stays) {
      EXPECT_NE(s.All().find("stay in " + node.Work() + "MSGTMP"),
                std::string::npos)
          << s.All();
    }
  }
}

}  // namespace
}  // namespace nuvarion::board
