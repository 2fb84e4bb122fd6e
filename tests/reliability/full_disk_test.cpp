// Every file a run writes, on a full disk (a device node of /dev/full in its
// place) or blocked (a folder where the file should be): no crash, no
// half-written record or base, a log line that says so, and the caller's
// answers where the sysop finds them. Tests run as root, so only real means
// make a file unwritable.
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/reliability/reliability_support.h"
#include "tests/support/immutable_file.h"
#include "tests/support/peers.h"

namespace nuvarion::testing {
namespace {

// kLinked: a symbolic link planted in the file's place, to a file that is
// not the board's (kVictim), which must stay as it is.
enum class Fault { kFull, kBlocked, kLinked };

constexpr char kVictim[] = "victim.txt";
constexpr char kVictimText[] = "not the board's\n";

const char* NameOf(Fault fault) {
  return fault == Fault::kFull      ? " full"
         : fault == Fault::kBlocked ? " blocked"
                                    : " linked";
}

void Break(const TestBoard& board, const std::string& file, Fault fault) {
  const std::string path = board.dir() + file;
  ::unlink(path.c_str());
  if (fault == Fault::kFull) {
    ASSERT_EQ(::nuvarion::testing::MakeFullDisk(path), 0) << path;
  } else if (fault == Fault::kBlocked) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  } else {
    board.files().Write(kVictim, kVictimText);
    ASSERT_EQ(::symlink((board.dir() + kVictim).c_str(), path.c_str()), 0)
        << path;
  }
}

struct Place {
  const char* file;  // relative to the board directory
  Fault fault;
  // In the system log (or, for the log itself, on stderr); '@' stands for
  // the board directory.
  const char* log_says;
  const char* kept;  // in the bad-mail folder ("": no answers there)
  int reports;   // whole messages in the sysop area afterwards (-1: unreadable)
  int welcomes;  // and in the welcome area
};

// An answer line of the report, and the same answer in the board's
// transcript.
constexpr char kAnswerLine[] =
    "Where did you hear of this board?                : A friend";
constexpr char kTranscriptLine[] =
    "Where did you hear of this board? : A friend";

const Place kPlaces[] = {
    {"node1/MSGTMP", Fault::kFull, "NUVARION: Unable to write @node1/MSGTMP\n",
     kAnswerLine, 1, 1},
    {"node1/MSGTMP", Fault::kBlocked,
     "NUVARION: Unable to open @node1/MSGTMP\n", kAnswerLine, 1, 1},
    {"node1/NUVARION.TMP", Fault::kFull,
     "NUVARION: Unable to write @node1/NUVARION.TMP\n", kTranscriptLine, 1, 1},
    // Nothing is asked when the report file cannot even be made.
    {"node1/NUVARION.TMP", Fault::kBlocked,
     "NUVARION: Unable to open @node1/NUVARION.TMP\n", "", 1, 1},
    {"userdoes.1", Fault::kFull, "NUVARION: Unable to write @userdoes.1\n", "",
     2, 2},
    {"userdoes.1", Fault::kBlocked, "NUVARION: Unable to write @userdoes.1\n",
     "", 2, 2},
    // A base whose text file is a device or a folder is never read: the
    // reader refuses it whole.
    {"msgbase/sysop.jdt", Fault::kFull,
     "Message to area 1 failed: cannot write @msgbase/sysop.jdt: No space left "
     "on device; the "
     "message is kept in @badmail/",
     kAnswerLine, -1, 2},
    {"msgbase/sysop.jdt", Fault::kBlocked,
     "Message to area 1 failed: cannot open @msgbase/sysop.jdt: Is a "
     "directory; the message is "
     "kept in @badmail/",
     kAnswerLine, -1, 2},
    {"msgbase/sysop.jhr", Fault::kBlocked,
     "Message to area 1 failed: cannot open @msgbase/sysop.jhr: Is a "
     "directory; the message is "
     "kept in @badmail/",
     kAnswerLine, -1, 2},
    {"system.log", Fault::kFull,
     "nuvarion: cannot write @system.log: No space left on device: ", "", 2, 2},
    {"system.log", Fault::kBlocked,
     "nuvarion: cannot write @system.log: Is a directory: ", "", 2, 2},
    // A link planted where the board writes is refused like a folder there.
    {"node1/MSGTMP", Fault::kLinked, "NUVARION: Unable to open @node1/MSGTMP\n",
     kAnswerLine, 1, 1},
    {"node1/NUVARION.TMP", Fault::kLinked,
     "NUVARION: Unable to open @node1/NUVARION.TMP\n", "", 1, 1},
    {"userdoes.1", Fault::kLinked, "NUVARION: Unable to write @userdoes.1\n",
     "", 2, 2},
    {"msgbase/sysop.jdt", Fault::kLinked,
     "Message to area 1 failed: @msgbase/sysop.jdt cannot be written: it is a "
     "symbolic link; the message is kept in @badmail/",
     kAnswerLine, 0, 2},
    {"msgbase/sysop.jhr", Fault::kLinked,
     "Message to area 1 failed: @msgbase/sysop.jhr cannot be written: it is a "
     "symbolic link; the message is kept in @badmail/",
     kAnswerLine, -1, 2},
    {"system.log", Fault::kLinked,
     "nuvarion: cannot write @system.log: Too many levels of symbolic links: ",
     "", 2, 2},
};

std::string Expand(const char* text, const std::string& dir) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c)
    out += *c == '@' ? dir : std::string(1, *c);
  return out;
}

TEST(FullDisk, EachFileOnAFullDiskOrBlockedLosesNothing) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(std::string(p.file) + NameOf(p.fault));
    TestBoard board;
    // An earlier caller's record and report, which must survive untouched.
    ASSERT_EQ(board.Run("Old Timer", DemoAnswers()).exit_code, 0);
    std::string problem;
    ASSERT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem), 1)
        << problem;
    const std::vector<std::string> dump_old = {"user", "dump", "--board",
                                               board.dir(), "Old Timer"};
    const std::string old_record = board.Nuvarion(dump_old).out;
    ASSERT_EQ(old_record.size(), 1024u);
    if (std::string(p.file).rfind("msgbase/sysop", 0) == 0) {
      // The base is made afresh so the broken file is the one it lacks.
      for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        ::unlink((board.dir() + "msgbase/sysop" + ext).c_str());
    }
    ::mkdir((board.dir() + "node1").c_str(), 0755);
    Break(board, p.file, p.fault);

    ProcessResult r = board.Run("Ann Caller", DemoAnswers());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const bool log_broken = std::string(p.file) == "system.log";
    const std::string said = log_broken ? r.err : board.Log();
    EXPECT_NE(said.find(Expand(p.log_says, board.dir())), std::string::npos)
        << said;
    const std::string bad_mail = BadMail(board);
    if (*p.kept == '\0') {
      EXPECT_EQ(bad_mail.find("information about Ann Caller"),
                std::string::npos)
          << bad_mail;
    } else {
      EXPECT_NE(bad_mail.find(p.kept), std::string::npos) << bad_mail;
      EXPECT_NE(said.find(" kept in " + board.dir() + "badmail/"),
                std::string::npos)
          << said;
    }
    // The bases hold whole messages only.
    EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/sysop", problem), p.reports)
        << problem;
    EXPECT_EQ(ReadWholeBase(board.dir() + "msgbase/welcome", problem),
              p.welcomes)
        << problem;
    // The user base holds the earlier caller's record unchanged.
    EXPECT_EQ(board.Nuvarion(dump_old).out, old_record);
    if (p.fault == Fault::kLinked) {
      EXPECT_EQ(board.files().Read(kVictim), kVictimText);
      // The link stays unless removed as a name (the module removes
      // userdoes.1 when it is done with it); nothing was written through it.
      struct stat st;
      if (::lstat((board.dir() + p.file).c_str(), &st) == 0) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
      }
    }
  }
}

// A user base that takes no record (its WAL immutable, which root cannot
// override): a new caller is turned away before a question is asked; a
// known caller's record at the end of the session is kept whole beside the
// bad mail, and `user import` puts it back.
TEST(FullDisk, RecordTheUserBaseRefusesIsKeptForTheSysop) {
  TestBoard board;
  ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code, 0);
  const std::string refused =
      board.dir() + "users.db: attempt to write a readonly database";
  {
    ImmutableFile wal(board.dir() + "users.db-wal");
    REQUIRE_PEER(wal.made(),
                 "the file system of TMPDIR keeps no immutable attribute");

    ProcessResult fresh = board.Run("New Caller", DemoAnswers());
    EXPECT_EQ(fresh.exit_code, 2);
    EXPECT_EQ(fresh.err, "nuvarion run: cannot write " + refused + "\n");

    ProcessResult r = board.Run("Ann Caller", DemoAnswers());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(
        board.Log().find(
            "board: cannot save the record of Ann Caller: cannot write " +
            refused + "; the record is kept in " + board.dir() + "badmail/"),
        std::string::npos)
        << board.Log();
  }
  std::vector<std::string> kept = FilesIn(board, "badmail");
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(kept[0].substr(kept[0].size() - 4), ".usr");
  const std::string usr = board.dir() + "badmail/" + kept[0];
  const std::string record = board.files().Read("badmail/" + kept[0]);
  ASSERT_EQ(record.size(), 1024u);
  EXPECT_EQ(record.substr(4, 10), "Ann Caller");
  EXPECT_EQ(record[0x388], 2) << "calls";

  // Put back: the base holds the record of the first call, so the name is
  // refused until the sysop says to replace it.
  ProcessResult first =
      board.Nuvarion({"user", "import", "--board", board.dir(), usr});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(
      first.err,
      "nuvarion user import: " + usr +
          ": record 1, Ann Caller: that name is already in the user base; not "
          "imported (--replace takes the file's record)\n");
  ProcessResult put = board.Nuvarion(
      {"user", "import", "--board", board.dir(), "--replace", usr});
  EXPECT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(put.out, usr + ": 1 imported (1 replacing a record)\n");
  ProcessResult dump =
      board.Nuvarion({"user", "dump", "--board", board.dir(), "Ann Caller"});
  EXPECT_EQ(dump.out, record);
}

// A user base the board cannot open keeps callers out with one clear line.
TEST(FullDisk, UnreadableUserBaseStopsTheBoardWithOneLine) {
  const struct {
    const char* file;
    Fault fault;
    bool made;  // the base exists (a caller has called) before the fault
    const char*
        says;  // after "nuvarion run: "; '@' stands for the board directory
  } cases[] = {
      {"users.db", Fault::kFull, true,
       "@users.db cannot be read: it is a device"},
      {"users.db", Fault::kBlocked, false,
       "cannot open @users.db: Is a directory"},
      {"users.db-wal", Fault::kFull, true,
       "cannot write @users.db: database or disk is full"},
      {"users.db-wal", Fault::kBlocked, true, "cannot open @users.db: "},
      {"users.db-journal", Fault::kBlocked, false, "cannot open @users.db: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + NameOf(c.fault));
    TestBoard board;
    if (c.made) {
      ASSERT_EQ(board.Run("Old Timer", DemoAnswers()).exit_code, 0);
    }
    Break(board, c.file, c.fault);
    ProcessResult r = board.Run("Ann Caller", DemoAnswers());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("nuvarion run: " + Expand(c.says, board.dir()), 0),
              0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(board.Log().find("Ann Caller"), std::string::npos) << board.Log();
  }
}

}  // namespace
}  // namespace nuvarion::testing
