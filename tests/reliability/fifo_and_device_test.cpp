// Files that are not files: a FIFO, a link to /dev/zero. Opening a FIFO for
// reading waits for a writer that never comes, and /dev/zero never ends, so
// a run that reads either hangs. Each must take the path of a file that
// cannot be read, at once. Runs go through timeout(1), so a hang fails the
// test instead of stopping the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

// timeout(1) sends SIGKILL to its whole process group, itself included: a
// run it had to end reports no exit code.
constexpr int kKilled = -1;

ProcessResult WithinAMinute(const std::vector<std::string>& args,
                            const std::string& input) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "60",
                                   NuvarionBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, input);
}

ProcessResult RunWithinAMinute(const TestBoard& board,
                               const std::string& user) {
  return WithinAMinute(
      {"run", "--board", board.dir(), "--user", user, "--raw", "--fast"},
      DemoAnswers());
}

enum class Fault { kMissing, kFifo, kLinkToDevZero };

void Put(const TestBoard& board, const std::string& file, Fault fault) {
  const std::string path = board.dir() + file;
  ::unlink(path.c_str());
  switch (fault) {
    case Fault::kMissing:
      break;
    case Fault::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case Fault::kLinkToDevZero:
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
      break;
  }
}

std::string WelcomeText(const TestBoard& board) {
  board::jam::BaseReader reader;
  std::string problem;
  if (!reader.Open(board.dir() + "msgbase/welcome", problem)) return problem;
  board::jam::Message m;
  if (reader.Read(reader.size() - 1, m, problem) !=
      board::jam::BaseReader::Slot::kMessage)
    return problem;
  return m.text;
}

// The demo welcome text shows both limits; a LIMITS.PRO that cannot be read
// shows "--" for each, as a missing one does.
TEST(FifosAndDevices, LimitsProThatIsAFifoOrEndlessIsOneThatCannotBeRead) {
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"missing", Fault::kMissing},
      {"FIFO", Fault::kFifo},
      {"link to /dev/zero", Fault::kLinkToDevZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    Put(board, "LIMITS.PRO", c.fault);
    ProcessResult r = RunWithinAMinute(board, "Ann Caller");
    ASSERT_NE(r.exit_code, kKilled) << "the run hung (or died of a signal)";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(board.Log().find("board: session of Ann Caller ended\n"),
              std::string::npos)
        << board.Log();
    const std::string text = WelcomeText(board);
    EXPECT_NE(text.find("Time per day .......... -- minutes\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Downloads per day ..... -- KB\r"), std::string::npos)
        << text;
  }
}

// A FIFO in place of a base's header or text file: the post fails as a post
// to a base that cannot be used does, and the report waits in bad mail.
TEST(FifosAndDevices, AFifoInPlaceOfABaseFileFailsThePostAndKeepsTheReport) {
  const struct {
    const char* file;
    bool fresh;  // the base is made afresh, the FIFO the file it lacks
    const char* says;
  } cases[] = {
      {"msgbase/sysop.jhr", true,
       "msgbase/sysop.jhr cannot be read: it is a FIFO"},
      {"msgbase/sysop.jhr", false,
       "msgbase/sysop.jhr cannot be read: it is a FIFO"},
      {"msgbase/sysop.jdt", false,
       "msgbase/sysop.jdt cannot be written: it is a FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fresh ? " in a new base" : ""));
    TestBoard board;
    ASSERT_EQ(board.Run("Old Timer", DemoAnswers()).exit_code, 0);
    if (c.fresh) {
      for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        ::unlink((board.dir() + "msgbase/sysop" + ext).c_str());
    }
    Put(board, c.file, Fault::kFifo);

    ProcessResult r = RunWithinAMinute(board, "Ann Caller");
    ASSERT_NE(r.exit_code, kKilled) << "the run hung (or died of a signal)";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(board.Log().find("Message to area 1 failed: " + board.dir() +
                               c.says + "; the message is kept in " +
                               board.dir() + "badmail/"),
              std::string::npos)
        << board.Log();
    EXPECT_NE(
        BadMail(board).find(
            "Where did you hear of this board?                : A friend"),
        std::string::npos);

    // The sysop's reader says so too, at once.
    ProcessResult list =
        WithinAMinute({"msg", "list", "--board", board.dir(), "1"}, "");
    ASSERT_NE(list.exit_code, kKilled)
        << "the reader hung (or died of a signal)";
    EXPECT_NE(list.exit_code, 0);
    EXPECT_NE(
        list.err.find(board.dir() + c.file + " cannot be read: it is a FIFO"),
        std::string::npos)
        << list.err;
  }
}

// A FIFO in place of a file the run writes: refused as a file that cannot
// be opened, never waited on for a reader.
TEST(FifosAndDevices, AFifoInPlaceOfAFileTheRunWritesIsOneThatCannotBeOpened) {
  const struct {
    const char* file;
    const char* log_says;  // '@' stands for the board directory
  } cases[] = {
      {"node1/NUVARION.TMP", "NUVARION: Unable to open @node1/NUVARION.TMP\n"},
      {"node1/MSGTMP", "NUVARION: Unable to open @node1/MSGTMP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TestBoard board;
    ::mkdir((board.dir() + "node1").c_str(), 0755);
    Put(board, c.file, Fault::kFifo);
    ProcessResult r = RunWithinAMinute(board, "Ann Caller");
    ASSERT_NE(r.exit_code, kKilled) << "the run hung (or died of a signal)";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string says = c.log_says;
    says.replace(says.find('@'), 1, board.dir());
    EXPECT_NE(board.Log().find(says), std::string::npos) << board.Log();
    EXPECT_NE(board.Log().find("board: session of Ann Caller ended\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace nuvarion::testing
