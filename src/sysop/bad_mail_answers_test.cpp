// The three kinds of file the board keeps new users' answers in, each as a
// real run left it (MSGTYPE missing, msgbase/sysop.jhr a folder, a caller
// who hung up, a session killed and settled by the next), and the files
// there that are no application.
#include "sysop/bad_mail_answers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "board/config/board_config.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::sysop {
namespace {

constexpr char kPostNotStored[] =
    "Area: 1\r\nFrom: Nuvarion 2.20\xE1"
    "1\r\nTo: Alex Sysop\r\nSubject: New User\r\n"
    "Not posted: cannot open /b/msgbase/sysop.jhr: Is a directory\r\n\r\n"
    " \r\n > NewUser information about Bob Post\r\n\r\n"
    "Your real name                                   : Bob Post               "
    "  \r\n"
    "Street and number                                : Stra\xE1"
    "e 1               \r\n"
    "\r\n > Written by Nuvarion 2.20\xE1"
    "1\r\n";
constexpr char kNetmailNotStored[] =
    "Area: 3\r\nFrom: Nuvarion 2.20\xE1"
    "1\r\nTo: Alex Sysop\r\nSubject: New User\r\n"
    "Netmail to: 2:240/1\r\nNot posted: area 3 (Local) is a local area; "
    "netmail goes to a "
    "net area\r\n\r\n"
    " \r\n > NewUser information about Nell\r\n\r\n"
    "Your real name                                   : Nell                   "
    "  \r\n"
    "\r\n > Written by Nuvarion 2.20\xE1"
    "1\r\n";
constexpr char kHungUp[] =
    "The answers of Eve Early on node 1, not delivered to the sysop\r\n\r\n"
    " \r\n > NewUser information about Eve Early\r\n\r\n"
    "Your real name                                   : Eve Early              "
    "  \r\n"
    "Street and number                                : Main Street 2          "
    "  \r\n";
// Written halfway when the session died: the last line has no end yet.
constexpr char kCutMidLine[] =
    "The answers of an earlier caller on node 2, not delivered to the "
    "sysop\r\n\r\n"
    " \r\n > NewUser information about Kim\r\n\r\n"
    "Your real name                                   : Kim                    "
    "  \r\n"
    "Street and number                                : Main";
constexpr char kKilledEmpty[] =
    "The answers of an earlier caller on node 2, not delivered to the "
    "sysop\r\n\r\n";
constexpr char kWholeReport[] =
    "The answers of Wim on node 1, not delivered to the sysop\r\n\r\n"
    " \r\n > NewUser information about Wim\r\n\r\n"
    "Your real name                                   : Wim                    "
    "  \r\n"
    "\r\n > Written by Nuvarion 2.20\xE1"
    "1\r\n";
constexpr char kTranscript[] =
    "The answers, as the board saw them, of Tom Transcript on node 1, not "
    "delivered to the "
    "sysop\r\n\r\n"
    "Your real name : Tom Transcript\r\n"
    "Where did you hear of this board? : A friend : Bob\r\n"
    "Anything else the sysop should know? : \r\n"
    "Do you want to tell us about your business? : No\r\n";

struct Kept {
  const char* what;
  const char* bytes;
  const char* caller;
  const char* status;
  const char* detail;
  int area;
  size_t lines;
  // The last line read.
  const char* question;
  const char* answer;
};

const Kept kKept[] = {
    {"post not stored", kPostNotStored, "Bob Post", kNotStored,
     "cannot open /b/msgbase/sysop.jhr: Is a directory", 1, 2,
     "Street and number",
     "Stra\xC3\x9F"
     "e 1"},
    {"netmail not stored", kNetmailNotStored, "Nell", kNotStored,
     "area 3 (Local) is a local area; netmail goes to a net area", 3, 1,
     "Your real name", "Nell"},
    {"hung up", kHungUp, "Eve Early", kLeftEarly, "", 0, 2, "Street and number",
     "Main Street 2"},
    {"died mid-line", kCutMidLine, "Kim", kSessionDied, "", 0, 1,
     "Your real name", "Kim"},
    {"died before a byte was written", kKilledEmpty, "an earlier caller",
     kSessionDied, "", 0, 0, "", ""},
    {"whole report never posted", kWholeReport, "Wim", kNeverPosted, "", 0, 1,
     "Your real name", "Wim"},
    {"transcript", kTranscript, "Tom Transcript", kNeverPosted, "", 0, 4,
     "Do you want to tell us about your business?", "No"},
};

TEST(ParseBadMail, ReadsEachKindTheBoardKeeps) {
  for (const Kept& k : kKept) {
    SCOPED_TRACE(k.what);
    Application a;
    ASSERT_EQ(ParseBadMail(k.bytes, a), BadMailContent::kApplication);
    EXPECT_EQ(a.caller, k.caller);
    EXPECT_EQ(a.status, k.status);
    EXPECT_EQ(a.detail, k.detail);
    EXPECT_EQ(a.area, k.area);
    ASSERT_EQ(a.lines.size(), k.lines);
    if (k.lines == 0) continue;
    EXPECT_EQ(a.lines.back().question, k.question);
    EXPECT_EQ(a.lines.back().answer, k.answer);
  }
  // An answer holding " : " stays whole; an empty one stays empty.
  Application t;
  ASSERT_EQ(ParseBadMail(kTranscript, t), BadMailContent::kApplication);
  EXPECT_EQ(t.lines[1].question, "Where did you hear of this board?");
  EXPECT_EQ(t.lines[1].answer, "A friend : Bob");
  EXPECT_EQ(t.lines[2].answer, "");
}

TEST(ParseBadMail, PassesOverWhatIsNoApplication) {
  const struct {
    const char* what;
    std::string bytes;
    BadMailContent content;
  } cases[] = {
      {"a welcome message not stored",
       "Area: 2\r\nFrom: Alex Sysop\r\nTo: Ann\r\nSubject: Welcome\r\nNot "
       "posted: x\r\n\r\n"
       "Hello Ann\r\n",
       BadMailContent::kOther},
      {"a record", std::string(1024, '\0'), BadMailContent::kOther},
      {"a note of the sysop's", "The answers are in the drawer.\r\n",
       BadMailContent::kOther},
      {"a heading without its end", "The answers of Ann on node 1\r\n\r\n",
       BadMailContent::kOther},
      {"a New User post that is no report",
       "Area: 1\r\nSubject: New User\r\n\r\nHi sysop\r\n",
       BadMailContent::kNotInLayout},
      {"a New User post cut short",
       std::string(kPostNotStored)
           .substr(0, std::string(kPostNotStored).find("\r\n > Written")),
       BadMailContent::kNotInLayout},
      {"a kept report with other text",
       "The answers of Ann on node 1, not delivered to the "
       "sysop\r\n\r\nHello\r\n",
       BadMailContent::kNotInLayout},
      {"a transcript line without its divider",
       "The answers, as the board saw them, of Ann on node 1, not delivered to "
       "the sysop\r\n"
       "\r\nYour real name\r\n",
       BadMailContent::kNotInLayout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Application a;
    EXPECT_EQ(ParseBadMail(c.bytes, a), c.content);
  }
}

// Kept in one second by two processes: the name's process id would put
// the later first ("100" sorts before "99"); the time each was written says
// which came first.
TEST(ReadBadMailApplications, FilesKeptInOneSecondComeInTheOrderWritten) {
  testing::TempDir dir;
  board::BoardConfig board;
  board.dir = dir.path();
  board.bad_dir = dir.path() + "badmail/";
  const struct {
    const char* name;
    const char* bytes;
    long nanoseconds;  // of the file's time
  } files[] = {
      {"20260102-030405-100-1.msg", kHungUp, 900000000},
      {"20260102-030405-99-1.msg", kWholeReport, 100000000},
  };
  for (const auto& f : files) {
    dir.Write(std::string("badmail/") + f.name, f.bytes);
    const timespec times[2] = {{1767322800, f.nanoseconds},
                               {1767322800, f.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (board.bad_dir + f.name).c_str(), times, 0),
              0);
  }
  std::vector<Application> found;
  std::vector<std::string> notes;
  ASSERT_TRUE(ReadBadMailApplications(board, {}, found, notes));
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].caller, "Wim");
  EXPECT_EQ(found[1].caller, "Eve Early");
}

}  // namespace
}  // namespace nuvarion::sysop
