// The file layer on the in-memory Env: the same answers and texts as on a
// disk, faults on any call, and lock waits measured on the fake clock.
#include "platform/memory_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/fake_clock_env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/text_file.h"

namespace nuvarion::platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

class MemoryEnvTest : public ::testing::Test {
 protected:
  MemoryEnvTest() : scoped_(env_) {
    env_.PutFile("/board/users.lck", "");
    env_.PutFile("/board/msgbase/sysop.jhr", "JAM");
  }
  ~MemoryEnvTest() override { EXPECT_EQ(env_.OpenHandles(), 0u); }

  milliseconds Elapsed() const {
    return std::chrono::duration_cast<milliseconds>(env_.Elapsed());
  }

  MemoryEnv env_;
  ScopedEnv scoped_;
};

TEST_F(MemoryEnvTest, OpensAnswerAsOnDisk) {
  ASSERT_TRUE(env_.MakeNode("/board/pipe", FileKind::kFifo));
  ASSERT_TRUE(env_.MakeNode("/board/tty", FileKind::kCharDevice));
  ASSERT_TRUE(env_.MakeNode("/board/sock", FileKind::kSocket));
  struct Case {
    const char* what;
    bool write;
    int flags;
    const char* path;
    int code;  // 0: opens
    const char* text;
  };
  const Case cases[] = {
      {"existing", false, 0, "/board/users.lck", 0, ""},
      {"relative to /", false, 0, "board/./msgbase/../users.lck", 0, ""},
      {"missing", false, 0, "/board/nope", ENOENT,
       "cannot open /board/nope: No such file or directory"},
      {"missing folder", true, O_CREAT, "/none/x", ENOENT,
       "cannot open /none/x: No such file or directory"},
      {"under a file", true, O_CREAT, "/board/users.lck/x", ENOTDIR,
       "cannot open /board/users.lck/x: Not a directory"},
      {"create", true, O_CREAT, "/board/new", 0, ""},
      {"excl over existing", true, O_CREAT | O_EXCL, "/board/users.lck", EEXIST,
       "cannot open /board/users.lck: File exists"},
      {"folder read", false, 0, "/board/msgbase", EISDIR,
       "/board/msgbase cannot be read: it is a folder"},
      {"folder write", true, 0, "/board/msgbase", EISDIR,
       "cannot open /board/msgbase: Is a directory"},
      {"FIFO read", false, 0, "/board/pipe", EINVAL,
       "/board/pipe cannot be read: it is a FIFO"},
      {"FIFO write", true, 0, "/board/pipe", EINVAL,
       "/board/pipe cannot be written: it is a FIFO"},
      {"socket read", false, 0, "/board/sock", EINVAL,
       "/board/sock cannot be read: it is a socket"},
      {"device read", false, 0, "/board/tty", EINVAL,
       "/board/tty cannot be read: it is a device"},
      {"device write", true, 0, "/board/tty", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileError error;
    File f = c.write ? OpenForWriting(c.path, c.flags, error)
                     : OpenForReading(c.path, error);
    EXPECT_EQ(f.is_open(), c.code == 0);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.text, c.text);
  }
}

TEST_F(MemoryEnvTest, WritesTruncatesAppendsAndReplaces) {
  FileError error;
  {
    File f = OpenForWriting("/board/log", O_CREAT | O_APPEND, error);
    ASSERT_TRUE(WriteAll(f, "one\n", error));
    File g = OpenForWriting("/board/log", O_APPEND, error);
    ASSERT_TRUE(WriteAll(g, "two\n", error));
    ASSERT_TRUE(WriteAll(f, "three\n", error));  // at the end, not at 4
  }
  std::string got;
  ASSERT_TRUE(ReadWholeFile("/board/log", got, error));
  EXPECT_EQ(got, "one\ntwo\nthree\n");
  {
    File f = OpenForUpdate("/board/log", 0, error);
    ASSERT_TRUE(WriteAt(f, 10, "XY", error));
    EXPECT_EQ(SizeOf(f, error), 14);
    ASSERT_TRUE(ReadExactly(f, 8, 4, got, error));
    EXPECT_EQ(got, "thXY");
    EXPECT_FALSE(ReadExactly(f, 12, 4, got, error));
    EXPECT_EQ(error.text, "/board/log ends before byte 16");
  }
  File t = OpenForWriting("/board/log", O_TRUNC, error);
  EXPECT_EQ(SizeOf(t, error), 0);
  t = File();

  ASSERT_TRUE(ReplaceFile("/board/msgid.dat", "1", error));
  ASSERT_TRUE(ReplaceFile("/board/msgid.dat", "22", error));
  ASSERT_TRUE(env_.GetFile("/board/msgid.dat", got));
  EXPECT_EQ(got, "22");
  EXPECT_FALSE(IsRegularFile("/board/msgid.dat.tmp"));

  // Text mode: CR LF on disk, "\n" read back, Ctrl-Z ends the text.
  TextFile text;
  ASSERT_TRUE(text.Open("\\board\\MSGTMP", TextFile::Mode::kWrite));
  text.Printf("Hi %s\n", "Eve");
  ASSERT_TRUE(text.Close());
  ASSERT_TRUE(env_.GetFile("/board/MSGTMP", got));
  EXPECT_EQ(got, "Hi Eve\r\n");
  env_.PutFile("/board/NUVARION.TMP",
               "a\r\nb\x1a"
               "c");
  ASSERT_TRUE(text.Open("\\BOARD\\nuvarion.tmp", TextFile::Mode::kRead));
  char buf[16];
  EXPECT_EQ(std::string(buf, text.Read(buf, sizeof buf)), "a\nb");
}

TEST_F(MemoryEnvTest, NamesMoveAndFoldersList) {
  FileError error;
  EXPECT_TRUE(MakeDirectory("/board/badmail", error));
  EXPECT_TRUE(MakeDirectory("/board/badmail", error));  // already there
  EXPECT_FALSE(MakeDirectory("/board/users.lck", error));
  EXPECT_EQ(error.code, EEXIST);
  env_.PutFile("/board/badmail/1.msg", "body");
  env_.PutFile("/board/badmail/.hidden.msg", "x");
  ASSERT_TRUE(MakeDirectory("/board/badmail/2.msg", error));
  EXPECT_EQ(FindFiles("/BOARD/BADMAIL/*.MSG"),
            std::vector<std::string>{"/board/badmail/1.msg"});

  File open = OpenForReading("/board/badmail/1.msg", error);
  ASSERT_TRUE(RenameFile("/board/badmail", "/board/kept", error));
  EXPECT_TRUE(IsDirectory("/board/kept/2.msg"));
  EXPECT_FALSE(IsDirectory("/board/badmail"));
  std::string got;
  ASSERT_TRUE(ReadExactly(open, 0, 4, got, error));  // the handle follows
  EXPECT_EQ(got, "body");
  EXPECT_TRUE(RemoveFile("/board/kept/1.msg", error));
  EXPECT_FALSE(RemoveFile("/board/kept/1.msg", error));
  EXPECT_EQ(error.text,
            "cannot remove /board/kept/1.msg: No such file or directory");
  EXPECT_FALSE(RenameFile("/board/users.lck", "/board/kept", error));
  EXPECT_EQ(error.code, EISDIR);
  EXPECT_TRUE(SameFile("/board/kept", "board/msgbase/../kept"));
  EXPECT_FALSE(SameFile("/board/kept", "/board/msgbase"));
  env_.Advance(90s);
  env_.PutFile("/board/late", "");
  EXPECT_EQ(ModifiedTime("/board/late"), MemoryEnv::kStartSeconds + 90);
  EXPECT_EQ(ModifiedTime("/board/none"), -1);
}

TEST_F(MemoryEnvTest, TheNthCallOfAKindFailsWithItsCode) {
  FileError error;
  File f = OpenForWriting("/board/log", O_CREAT, error);
  const auto writes = env_.Count(EnvCall::kWrite);
  env_.FailNth(EnvCall::kWrite, 2, ENOSPC);
  EXPECT_TRUE(WriteAll(f, "a", error));
  EXPECT_FALSE(WriteAll(f, "b", error));
  EXPECT_EQ(error.text, "cannot write /board/log: No space left on device");
  EXPECT_TRUE(WriteAll(f, "c", error));  // once only
  EXPECT_EQ(env_.Count(EnvCall::kWrite) - writes, 3);

  env_.FailNth(EnvCall::kSync, 1, EIO);
  EXPECT_FALSE(ReplaceFile("/board/msgid.dat", "7", error));
  EXPECT_EQ(error.text, "cannot write /board/msgid.dat: Input/output error");
  EXPECT_FALSE(IsRegularFile("/board/msgid.dat"));
  EXPECT_FALSE(IsRegularFile("/board/msgid.dat.tmp"));

  // A close that reports a failure still lets the handle go.
  env_.FailNth(EnvCall::kClose, 1, EIO);
  EXPECT_FALSE(f.Close(error));
  EXPECT_EQ(error.code, EIO);

  env_.FailNth(EnvCall::kWrite, 1, EDQUOT);
  EXPECT_FALSE(env_.Allow(EnvCall::kWrite));
  EXPECT_EQ(errno, EDQUOT);
  EXPECT_TRUE(env_.Allow(EnvCall::kWrite));
}

TEST_F(MemoryEnvTest, LocksBelongToTheProcessAsInPosix) {
  FileError error;
  File a = OpenForUpdate("/board/users.lck", 0, error);
  File b = OpenForUpdate("/board/users.lck", 0, error);
  // The process never blocks itself, and its locks are invisible to it.
  EXPECT_EQ(TryLock(a, LockKind::kExclusive, kWholeFile, error),
            LockResult::kLocked);
  EXPECT_EQ(TryLock(b, LockKind::kExclusive, kWholeFile, error),
            LockResult::kLocked);
  EXPECT_FALSE(HeldByAnother(a, LockKind::kExclusive, kWholeFile));
  // Another process cannot take what this one holds...
  EXPECT_FALSE(env_.HoldLockAsOther("/board/users.lck", {false, 0, 1}));
  // ...until any handle of the file is closed.
  b = File();
  EXPECT_TRUE(env_.HoldLockAsOther("/board/users.lck", {false, 0, 1}));
  // A shared lock of another keeps an exclusive one out, not a shared one,
  // and only over its range.
  EXPECT_TRUE(HeldByAnother(a, LockKind::kExclusive, kWholeFile));
  EXPECT_FALSE(HeldByAnother(a, LockKind::kShared, kWholeFile));
  EXPECT_FALSE(HeldByAnother(a, LockKind::kExclusive, {1, 10}));
  EXPECT_EQ(TryLock(a, LockKind::kExclusive, kJamLockRange, error),
            LockResult::kBusy);
  EXPECT_EQ(error.code, EAGAIN);
  EXPECT_EQ(error.text,
            "cannot lock /board/users.lck: Resource temporarily unavailable");
  EXPECT_EQ(TryLock(a, LockKind::kShared, kJamLockRange, error),
            LockResult::kLocked);
  // An exclusive lock needs a handle open for writing, as fcntl has it.
  File r = OpenForReading("/board/users.lck", error);
  EXPECT_EQ(TryLock(r, LockKind::kExclusive, {5, 1}, error),
            LockResult::kFailed);
  EXPECT_EQ(error.code, EBADF);
  env_.ReleaseLocksOfOthers("/board/users.lck");
  EXPECT_FALSE(HeldByAnother(a, LockKind::kExclusive, kWholeFile));
}

// --- Lock waits on the fake clock
// ----------------------------------------------

class LockDeadlineTest : public MemoryEnvTest,
                         public ::testing::WithParamInterface<milliseconds> {};

TEST_P(LockDeadlineTest, AWaitEndsAtItsLimitAndSaysHowLongItWaited) {
  const milliseconds limit = GetParam();
  ASSERT_TRUE(env_.HoldLockAsOther("/board/msgbase/sysop.jhr", {true, 0, 1}));
  FileError error;
  File f = OpenForUpdate("/board/msgbase/sysop.jhr", 0, error);
  EXPECT_EQ(LockWithin(f, LockKind::kShared, kJamLockRange, limit, error),
            LockResult::kBusy);
  // Not a moment sooner than the limit, and at most one retry step later.
  EXPECT_GE(Elapsed(), limit);
  EXPECT_LE(Elapsed(), limit + kLockRetryStep);
  EXPECT_EQ(error.code, ETIMEDOUT);
  EXPECT_EQ(error.text,
            "cannot lock /board/msgbase/sysop.jhr: another process held it "
            "for " +
                std::to_string(Elapsed().count()) + " ms");
}

INSTANTIATE_TEST_SUITE_P(Limits, LockDeadlineTest,
                         ::testing::Values(0ms, 1ms, 7ms, 200ms, 1000ms,
                                           30000ms));

TEST_F(MemoryEnvTest, AWaitEndsWithTheLockSoonAfterItsHolderLetsGo) {
  ASSERT_TRUE(env_.HoldLockAsOther("/board/users.lck", {true, 0, 0}, 120ms));
  FileError error;
  File f = OpenForUpdate("/board/users.lck", 0, error);
  EXPECT_EQ(LockWithin(f, LockKind::kExclusive, kWholeFile, 1000ms, error),
            LockResult::kLocked);
  EXPECT_GE(Elapsed(), 120ms);
  EXPECT_LE(Elapsed(), 120ms + kLockRetryStep);
}

// A wait in the kernel: the clock goes on to the moment the holder lets go
// (no retry step past it), or to the limit, without a sleep in between.
TEST(MemoryEnvLocks, AKernelLockWaitEndsWhenTheHolderLetsGoOrAtItsLimit) {
  using std::chrono::microseconds;
  struct Case {
    microseconds held;  // zero: until the end of the test
    milliseconds limit;
    int result;
    microseconds elapsed;
  } cases[] = {
      {120ms, 1000ms, 0, 120ms},
      {0ms, 2500ms, ETIMEDOUT, 2500ms},
      {3000ms, 2500ms, ETIMEDOUT, 2500ms},
      {0ms, 0ms, ETIMEDOUT, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held.count());
    MemoryEnv env;
    ScopedEnv scoped(env);
    env.PutFile("/board/users.lock", "");
    ASSERT_TRUE(env.HoldLockAsOther("/board/users.lock", {true, 0, 0}, c.held));
    const int h = env.Open("/board/users.lock", O_RDWR, 0);
    ASSERT_GE(h, 0);
    const int rc = env.WaitLock(h, {true, 0, 0}, c.limit);
    EXPECT_EQ(rc == 0 ? 0 : errno, c.result);
    EXPECT_EQ(env.Elapsed(), c.elapsed);
    EXPECT_EQ(env.faults().Count(EnvCall::kSleep), 0);
    env.Close(h);
  }
}

TEST_F(MemoryEnvTest, AnInterruptedWaitEndsWithinItsCheckInterval) {
  ASSERT_TRUE(env_.HoldLockAsOther("/board/users.lck", {true, 0, 0}));
  FileError error;
  File f = OpenForUpdate("/board/users.lck", 0, error);
  const milliseconds hang_up = 3333ms;
  std::vector<milliseconds> asked;
  LockWait wait{30000ms, [&] {
                  asked.push_back(Elapsed());
                  return Elapsed() >= hang_up;
                }};
  EXPECT_EQ(LockWithin(f, LockKind::kExclusive, kWholeFile, wait, error),
            LockResult::kInterrupted);
  EXPECT_EQ(error.text,
            "/board/users.lck: the wait for its lock was called off");
  EXPECT_GE(Elapsed(), hang_up);
  EXPECT_LE(Elapsed(), hang_up + kLockRetryStep);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), 0ms);  // asked before the first sleep
  for (size_t i = 1; i < asked.size(); ++i)
    EXPECT_LE(asked[i] - asked[i - 1], kLockRetryStep) << "ask " << i;
}

TEST_F(MemoryEnvTest, APollWithNothingReadyMovesTheClockOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pollfd p{fds[0], POLLIN, 0};
  EXPECT_EQ(env_.Poll(&p, 1, 250), 0);
  EXPECT_EQ(Elapsed(), 250ms);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_EQ(env_.Poll(&p, 1, 250), 1);
  EXPECT_EQ(Elapsed(), 250ms);
  EXPECT_EQ(env_.Poll(&p, 1, -1), 1);  // the real wait, ready at once
  EXPECT_EQ(env_.NowSeconds(), MemoryEnv::kStartSeconds);
  std::tm tm{};
  ASSERT_TRUE(env_.LocalTime(env_.NowSeconds(), tm));
  EXPECT_EQ(tm.tm_year, 124);
  EXPECT_EQ(tm.tm_hour, 12);
  ::close(fds[0]);
  ::close(fds[1]);
}

// What the test puts on the clock happens at its fake instant: a wait that
// it ends ends then, and a sleep passes through it in order.
TEST_F(MemoryEnvTest, EventsOnTheClockHappenAtTheirTimeInsideWaits) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<milliseconds> seen;
  auto note = [&] { seen.push_back(Elapsed()); };
  env_.At(700ms, [&] {
    note();
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
  });
  env_.At(300ms, note);
  env_.At(300ms, note);  // same instant: both, in the order given
  pollfd p{fds[0], POLLIN, 0};
  EXPECT_EQ(env_.Poll(&p, 1, 5000), 1);
  EXPECT_EQ(Elapsed(), 700ms);  // not the poll's 5 s
  EXPECT_EQ(seen, (std::vector<milliseconds>{300ms, 300ms, 700ms}));
  env_.At(650ms, note);  // already past: runs at the next move
  env_.At(900ms, note);
  env_.At(1200ms, note);
  env_.SleepFor(400ms);
  EXPECT_EQ(Elapsed(), 1100ms);
  EXPECT_EQ(seen,
            (std::vector<milliseconds>{300ms, 300ms, 700ms, 700ms, 900ms}));
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(env_.Poll(nullptr, 0, 100), 0);
  EXPECT_EQ(seen.back(), 1200ms);
  EXPECT_EQ(Elapsed(), 1200ms);
}

// Real files under the fake clock: what is written is on the disk, and a
// lock wait is timed in fake milliseconds.
TEST(FakeClockEnvTest, RealFilesAndAFakeClock) {
  char dir[] = "/tmp/nuvarion-fake-clock-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/a.txt";
  FakeClockEnv env;
  {
    ScopedEnv scoped(env);
    FileError error;
    ASSERT_TRUE(ReplaceFile(path, "on disk", error)) << error.text;
    env.SleepFor(2s);
  }
  EXPECT_EQ(env.clock().Elapsed(), 2s);
  FileInfo info;
  ASSERT_EQ(PosixEnv().Stat(path, info), 0);
  EXPECT_EQ(info.size, 7);
  EXPECT_EQ(PosixEnv().Remove(path), 0);
  EXPECT_EQ(::rmdir(dir), 0);
}

}  // namespace
}  // namespace nuvarion::platform
