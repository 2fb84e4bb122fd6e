#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fault_injecting_env.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/text_file.h"
#include "tests/support/process_watch.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::platform {
namespace {

using nuvarion::testing::TempDir;
using namespace std::chrono_literals;

// What a child process reported: its exit code (-1 when the alarm had to
// end it, that is when it waited) and what it wrote to `out`.
struct ChildResult {
  int exit_code = -1;
  std::string text;
};

// Runs `body` in a child that an alarm ends after `seconds`, so that a call
// which waits when it must not fails the test instead of hanging it.
ChildResult InChild(int seconds, const std::function<int(int out)>& body) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::alarm(static_cast<unsigned>(seconds));
    ::_exit(body(pipe_fds[1]));
  }
  ::close(pipe_fds[1]);
  ChildResult r;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
    r.text.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void Tell(int out, const std::string& text) {
  if (::write(out, text.data(), text.size()) < 0) ::_exit(99);
}

// --- Opening ---------------------------------------------------------------

enum class Kind { kFifo, kDevZero, kLinkToDevZero, kFolder, kSocket };

struct RefusedCase {
  const char* name;
  Kind kind;
  const char* says;  // after "PATH cannot be read: "
  int code;
  // Opening for update, when it says otherwise ('@' is the path): a folder
  // is refused by open() itself, a link is never followed by a write.
  const char* update_says = nullptr;
  int update_code = 0;
};

// Puts something that is not a regular file at `path`.
void Make(Kind kind, const std::string& path, int& keep_fd) {
  switch (kind) {
    case Kind::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Kind::kDevZero:
      break;
    case Kind::kLinkToDevZero:
      ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
      break;
    case Kind::kFolder:
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      break;
    case Kind::kSocket: {
      keep_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof addr.sun_path);
      path.copy(addr.sun_path, path.size());
      ASSERT_EQ(
          ::bind(keep_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      break;
    }
  }
}

class RefusedForReading : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedForReading, AtOnceWithoutReadingOrWaiting) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  const std::string path =
      c.kind == Kind::kDevZero ? "/dev/zero" : dir.path() + "THING";
  int socket_fd = -1;
  Make(c.kind, path, socket_fd);
  using Opener = File (*)(const std::string&, FileError&);
  const Opener openers[] = {
      [](const std::string& p, FileError& e) { return OpenForReading(p, e); },
      [](const std::string& p, FileError& e) { return OpenForUpdate(p, 0, e); },
  };
  for (Opener open : openers) {
    const bool update = open == openers[1];
    // Nobody ever opens the FIFO's other end: an open that waits is ended by
    // the alarm, a read of /dev/zero to its end likewise.
    ChildResult r = InChild(5, [&](int out) {
      FileError error;
      File f = open(path, error);
      std::string whole;
      FileError read_error;
      const bool read = ReadWholeFile(path, whole, read_error);
      Tell(out, error.text + "|" + read_error.text);
      const int code = update && c.update_code != 0 ? c.update_code : c.code;
      return (f.is_open() || read)                             ? 1
             : error.code == code && read_error.code == c.code ? 0
                                                               : 2;
    });
    const std::string says = path + " cannot be read: " + c.says;
    std::string update_says = c.update_says ? c.update_says : "";
    if (size_t at = update_says.find('@'); at != std::string::npos)
      update_says.replace(at, 1, path);
    EXPECT_EQ(r.exit_code, 0) << r.text;
    EXPECT_EQ(r.text,
              (update && c.update_says ? update_says : says) + "|" + says);
  }
  if (socket_fd >= 0) ::close(socket_fd);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedForReading,
    ::testing::Values(
        RefusedCase{"Fifo", Kind::kFifo, "it is a FIFO", EINVAL},
        RefusedCase{"DevZero", Kind::kDevZero, "it is a device", EINVAL},
        RefusedCase{"LinkToDevZero", Kind::kLinkToDevZero, "it is a device",
                    EINVAL, "@ cannot be written: it is a symbolic link",
                    ELOOP},
        RefusedCase{"Folder", Kind::kFolder, "it is a folder", EISDIR,
                    "cannot open @: Is a directory"},
        RefusedCase{"Socket", Kind::kSocket, "it is a socket", EINVAL}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OpenForWriting, RefusesAFifoWithoutWaitingForItsReaderButTakesADevice) {
  TempDir dir;
  const std::string fifo = dir.path() + "FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ChildResult r = InChild(5, [&](int out) {
    FileError error;
    File f = OpenForWriting(fifo, O_CREAT | O_TRUNC, error);
    Tell(out, error.text);
    return f.is_open() ? 1 : 0;
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.text, fifo + " cannot be written: it is a FIFO");

  // A device is written as one that may make the writer wait: the open's
  // O_NONBLOCK (which keeps a FIFO from holding it) is taken off again.
  FileError error;
  const File device = OpenForWriting("/dev/null", 0, error);
  ASSERT_TRUE(device.is_open()) << error.text;
  EXPECT_EQ(::fcntl(device.fd(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(OpenForReading, ARegularFileReadsAndAMissingOneSaysSo) {
  TempDir dir;
  dir.Write("A.DAT", "hello world");
  FileError error;
  File f = OpenForReading(dir.path() + "A.DAT", error);
  ASSERT_TRUE(f.is_open()) << error.text;
  EXPECT_NE(::fcntl(f.fd(), F_GETFD) & FD_CLOEXEC, 0);
  std::string word;
  ASSERT_TRUE(ReadExactly(f, 6, 5, word, error)) << error.text;
  EXPECT_EQ(word, "world");
  EXPECT_FALSE(ReadExactly(f, 6, 6, word, error));
  EXPECT_EQ(error.text, dir.path() + "A.DAT ends before byte 12");

  EXPECT_FALSE(OpenForReading(dir.path() + "B.DAT", error).is_open());
  EXPECT_EQ(error.code, ENOENT);
  EXPECT_EQ(error.text,
            "cannot open " + dir.path() + "B.DAT: No such file or directory");
}

TEST(File, OwnsItsDescriptorAcrossMoves) {
  TempDir dir;
  FileError error;
  File a = OpenForWriting(dir.path() + "A", O_CREAT, error);
  const int fd = a.fd();
  File b = std::move(a);
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.fd(), fd);
  b = File();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed, once
  EXPECT_EQ(errno, EBADF);
}

// --- Links and access --------------------------------------------------------

// Every way the board opens a file for writing, by name.
const struct {
  const char* name;
  bool (*open)(const std::string& path);
} kWriters[] = {
    {"OpenForWriting O_CREAT|O_TRUNC",
     [](const std::string& p) {
       FileError e;
       return OpenForWriting(p, O_CREAT | O_TRUNC, e).is_open();
     }},
    {"OpenForWriting O_CREAT|O_APPEND",
     [](const std::string& p) {
       FileError e;
       return OpenForWriting(p, O_CREAT | O_APPEND, e).is_open();
     }},
    {"OpenForWriting O_CREAT|O_EXCL",
     [](const std::string& p) {
       FileError e;
       return OpenForWriting(p, O_CREAT | O_EXCL, e).is_open();
     }},
    {"OpenForWriting",
     [](const std::string& p) {
       FileError e;
       return OpenForWriting(p, 0, e).is_open();
     }},
    {"OpenForUpdate O_CREAT",
     [](const std::string& p) {
       FileError e;
       return OpenForUpdate(p, O_CREAT, e).is_open();
     }},
    {"OpenForUpdate",
     [](const std::string& p) {
       FileError e;
       return OpenForUpdate(p, 0, e).is_open();
     }},
    {"TextFile kWrite",
     [](const std::string& p) {
       TextFile t;
       return t.Open(p, TextFile::Mode::kWrite);
     }},
};

TEST(Writes, RefuseALinkAndLeaveWhatItPointsAtAlone) {
  for (const auto& w : kWriters) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (dangling ? ", dangling" : ""));
      TempDir dir;
      if (!dangling) dir.Write("VICTIM", "not the board's");
      const std::string link = dir.path() + "MSGTMP";
      ASSERT_EQ(::symlink((dir.path() + "VICTIM").c_str(), link.c_str()), 0);
      EXPECT_FALSE(w.open(link));
      if (dangling) {
        EXPECT_FALSE(dir.Exists("VICTIM"));
      } else {
        EXPECT_EQ(dir.Read("VICTIM"), "not the board's");
      }
      struct stat st;
      ASSERT_EQ(::lstat(link.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
  }
  {
    // The module's DOS names find a name in another letter case when it
    // reads; a file it writes keeps its name as given, so a link planted in
    // another case is never written through either.
    TempDir dir;
    dir.Write("VICTIM", "not the board's");
    ASSERT_EQ(::symlink((dir.path() + "VICTIM").c_str(),
                        (dir.path() + "nuvarion.tmp").c_str()),
              0);
    TextFile t;
    ASSERT_TRUE(t.Open(dir.path() + "NUVARION.TMP", TextFile::Mode::kWrite));
    t.Write("answers\n");
    EXPECT_TRUE(t.Close());
    EXPECT_EQ(dir.Read("NUVARION.TMP"), "answers\r\n");
    EXPECT_EQ(dir.Read("VICTIM"), "not the board's");
  }
  TempDir dir;
  dir.Write("VICTIM", "x");
  const std::string link = dir.path() + "LINK";
  ASSERT_EQ(::symlink((dir.path() + "VICTIM").c_str(), link.c_str()), 0);
  FileError error;
  EXPECT_FALSE(OpenForUpdate(link, O_CREAT, error).is_open());
  EXPECT_EQ(error.code, ELOOP);
  EXPECT_EQ(error.text, link + " cannot be written: it is a symbolic link");
  // Reading follows links: a sysop may keep a screen elsewhere.
  EXPECT_TRUE(OpenForReading(link, error).is_open()) << error.text;
}

// The umask of the process for a test's length, and the board's access
// back to the default after it.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskFor() {
    ::umask(old_);
    SetCreationAccess(CreationAccess{});
  }

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path, gid_t* group = nullptr) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (group != nullptr) *group = st.st_gid;
  return st.st_mode & 07777;
}

TEST(CreationAccess, WhatTheBoardMakesIsForItsOwnerOrItsGroupWhateverTheUmask) {
  CreationAccess group_access;
  std::string error;
  ASSERT_TRUE(AccessForGroup("daemon", group_access, error)) << error;
  EXPECT_EQ(group_access.group, 1u);  // daemon's number in /etc/group
  const struct {
    const char* name;
    CreationAccess access;
    mode_t file_mode, dir_mode;
    gid_t group;
  } cases[] = {
      {"owner", CreationAccess{}, 0600, 0700, 0},
      {"Group = daemon", group_access, 0660, 02770, 1},
  };
  for (const auto& c : cases) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
      SCOPED_TRACE(std::string(c.name) + ", umask 0" + std::to_string(mask));
      UmaskFor umask_for(mask);
      SetCreationAccess(c.access);
      TempDir dir;
      int n = 0;
      for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string path = dir.path() + "F" + std::to_string(n++);
        if (std::string(w.name).find("O_CREAT") == std::string::npos &&
            std::string(w.name) != "TextFile kWrite")
          continue;  // opens only what is there
        ASSERT_TRUE(w.open(path));
        gid_t group = 0;
        EXPECT_EQ(ModeOf(path, &group), c.file_mode);
        EXPECT_EQ(group, c.group);
      }
      FileError failed;
      ASSERT_TRUE(ReplaceFile(dir.path() + "DOOR.SYS", "x", failed));
      EXPECT_EQ(ModeOf(dir.path() + "DOOR.SYS"), c.file_mode);
      ASSERT_TRUE(MakeDirectory(dir.path() + "node2", failed));
      gid_t group = 0;
      EXPECT_EQ(ModeOf(dir.path() + "node2", &group), c.dir_mode);
      EXPECT_EQ(group, c.group);
      // What was there already keeps the access its owner gave it.
      dir.Write("board.ini", "");
      ASSERT_EQ(::chmod((dir.path() + "board.ini").c_str(), 0644), 0);
      ASSERT_TRUE(
          OpenForWriting(dir.path() + "board.ini", O_CREAT | O_APPEND, failed)
              .is_open());
      EXPECT_EQ(ModeOf(dir.path() + "board.ini"), 0644u);
    }
  }
  CreationAccess none;
  EXPECT_FALSE(AccessForGroup("no-such-group-here", none, error));
  EXPECT_EQ(error, "there is no group no-such-group-here");
}

// --- Writing -----------------------------------------------------------------

TEST(WriteAll, AFullDiskIsReportedAsNoSpace) {
  FileError error;
  File full = OpenForWriting("/dev/full", 0, error);
  ASSERT_TRUE(full.is_open()) << error.text;
  const std::string data(100000, 'x');
  EXPECT_FALSE(WriteAll(full, data, error));
  EXPECT_EQ(error.code, ENOSPC);
  EXPECT_EQ(error.text, "cannot write /dev/full: No space left on device");
  error = {};
  EXPECT_FALSE(WriteAt(full, 0, data, error));
  EXPECT_EQ(error.code, ENOSPC);
}

TEST(WriteAll, LongWritesArriveWhole) {
  TempDir dir;
  FileError error;
  File f = OpenForUpdate(dir.path() + "BIG", O_CREAT, error);
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + i % 23);
  ASSERT_TRUE(WriteAll(f, data, error)) << error.text;
  ASSERT_TRUE(WriteAt(f, 3, "XYZ", error)) << error.text;
  data.replace(3, 3, "XYZ");
  EXPECT_EQ(dir.Read("BIG"), data);
}

// --- Atomic replacement
// --------------------------------------------------------

// The names in `dir` but `keep`: what a replace left behind.
std::vector<std::string> Others(const TempDir& dir,
                                std::initializer_list<std::string> keep) {
  std::vector<std::string> names;
  EXPECT_EQ(PosixEnv().List(dir.path(), names), 0);
  std::erase_if(names, [&](const std::string& n) {
    return std::find(keep.begin(), keep.end(), n) != keep.end();
  });
  return names;
}

TEST(ReplaceFile, LeavesTheOldOrTheNewContentAndNoTemporaryFile) {
  const struct {
    const char* name;
    // What stands beside users.dat (a link to VICTIM, a stale file); the
    // full disk comes from the Env.
    void (*spoil)(const std::string& path);
    bool full_disk;
    const char* says;  // "" when replaced
  } cases[] = {
      {"nothing in the way", [](const std::string&) {}, false, ""},
      // The name a replace once used is a name anyone could plant.
      {"a link at PATH.tmp",
       [](const std::string& path) {
         const std::string victim =
             path.substr(0, path.rfind('/') + 1) + "VICTIM";
         ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
       },
       false, ""},
      {"a leftover of a replace killed midway",
       [](const std::string& path) {
         FileError ignored;
         File f =
             OpenForWriting(path + ".0123456789abcdef.tmp", O_CREAT, ignored);
         WriteAll(f, "half a record from a crash", ignored);
       },
       false, ""},
      {"a full disk", [](const std::string&) {}, true,
       "cannot write @: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path() + "users.dat";
    dir.Write("users.dat", "old");
    dir.Write("VICTIM", "not the board's");
    c.spoil(path);
    FaultInjectingEnv faulty(PosixEnv());
    if (c.full_disk) faulty.FailNth(EnvCall::kWrite, 1, ENOSPC);
    FileError error;
    {
      ScopedEnv env(faulty);
      EXPECT_EQ(ReplaceFile(path, "new content", error), *c.says == 0)
          << error.text;
    }
    EXPECT_EQ(dir.Read("users.dat"), *c.says == 0 ? "new content" : "old");
    EXPECT_EQ(dir.Read("VICTIM"), "not the board's");
    std::string says = c.says;
    if (size_t at = says.find('@'); at != std::string::npos)
      says.replace(at, 1, path);
    EXPECT_EQ(error.text, says);
    // Only what the board did not make stays: the planted link.
    EXPECT_EQ(Others(dir, {"users.dat", "VICTIM"}),
              std::string(c.name) == "a link at PATH.tmp"
                  ? std::vector<std::string>{"users.dat.tmp"}
                  : std::vector<std::string>{});
  }
}

TEST(ReplaceFile, ALinkInThePathsPlaceIsReplacedNotFollowed) {
  TempDir dir;
  dir.Write("VICTIM", "not the board's");
  const std::string path = dir.path() + "DOOR.SYS";
  ASSERT_EQ(::symlink((dir.path() + "VICTIM").c_str(), path.c_str()), 0);
  FileError error;
  ASSERT_TRUE(ReplaceFile(path, "drop file", error)) << error.text;
  EXPECT_EQ(dir.Read("VICTIM"), "not the board's");
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.Read("DOOR.SYS"), "drop file");
}

TEST(ReplaceFile, AProcessKilledWhileReplacingLeavesOneWholeContent) {
  TempDir dir;
  const std::string path = dir.path() + "users.dat";
  const std::string a(256 << 10, 'a'), b(128 << 10, 'b');
  dir.Write("users.dat", a);
  for (int round = 0; round < 20; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0;; ++i) {
        FileError error;
        ReplaceFile(path, i % 2 ? a : b, error);
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1500));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string now = dir.Read("users.dat");
    ASSERT_TRUE(now == a || now == b)
        << "round " << round << ": " << now.size() << " bytes";
  }
}

// --- Locks -----------------------------------------------------------------

// Another process that holds a lock on a file until it is destroyed.
class Holder {
 public:
  Holder(const std::string& path, LockKind kind, ByteRange range) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      FileError error;
      File f = OpenForUpdate(path, O_CREAT, error);
      const bool locked = TryLock(f, kind, range, error) == LockResult::kLocked;
      if (::write(ready[1], locked ? "L" : "F", 1) != 1) ::_exit(1);
      ::alarm(60);  // never outlives the test by much
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    ::close(ready[0]);
  }
  ~Holder() { Release(); }
  void Release() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

TEST(Locks, WhatAnotherProcessHoldsKeepsOutOnlyWhatConflicts) {
  const struct {
    const char* name;
    LockKind held;
    ByteRange held_range;
    LockKind wanted;
    ByteRange wanted_range;
    LockResult result;
  } cases[] = {
      {"shared beside shared", LockKind::kShared, kJamLockRange,
       LockKind::kShared, kJamLockRange, LockResult::kLocked},
      {"exclusive beside shared", LockKind::kShared, kJamLockRange,
       LockKind::kExclusive, kJamLockRange, LockResult::kBusy},
      {"shared beside exclusive", LockKind::kExclusive, kJamLockRange,
       LockKind::kShared, kJamLockRange, LockResult::kBusy},
      // The JAM lock is the first byte alone; the rest of the file is free.
      {"the byte after the JAM lock", LockKind::kExclusive, kJamLockRange,
       LockKind::kExclusive, ByteRange{1, 1}, LockResult::kLocked},
      {"the whole file over the JAM lock", LockKind::kExclusive, kJamLockRange,
       LockKind::kShared, kWholeFile, LockResult::kBusy},
      {"a far byte of a whole-file lock", LockKind::kExclusive, kWholeFile,
       LockKind::kShared, ByteRange{1 << 20, 1}, LockResult::kBusy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path() + "base.jhr";
    Holder holder(path, c.held, c.held_range);
    FileError error;
    File f = OpenForUpdate(path, 0, error);
    ASSERT_TRUE(f.is_open()) << error.text;
    EXPECT_EQ(TryLock(f, c.wanted, c.wanted_range, error), c.result)
        << error.text;
    if (c.result == LockResult::kBusy) {
      EXPECT_EQ(error.code, EAGAIN);
    }
  }
}

TEST(Locks, TheDeadlineEndsTheWaitWhileAnotherProcessHoldsTheLock) {
  TempDir dir;
  const std::string path = dir.path() + "users.lck";
  Holder holder(path, LockKind::kExclusive, kWholeFile);
  const auto wait = 300ms;
  const auto start = std::chrono::steady_clock::now();
  // In a child with an alarm: a wait without end fails instead of hanging.
  ChildResult r = InChild(10, [&](int out) {
    FileError error;
    File f = OpenForUpdate(path, 0, error);
    const LockResult got =
        LockWithin(f, LockKind::kExclusive, kWholeFile, wait, error);
    Tell(out, error.text);
    return got == LockResult::kBusy && error.code == ETIMEDOUT ? 0 : 1;
  });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_code, 0) << r.text;
  EXPECT_EQ(r.text,
            "cannot lock " + path + ": another process held it for 300 ms");
  EXPECT_GE(waited, wait);
}

TEST(Locks, AWaitIsCalledOffAsSoonAsItsCheckSaysSo) {
  TempDir dir;
  const std::string path = dir.path() + "sysop.jhr";
  Holder holder(path, LockKind::kExclusive, kJamLockRange);
  FileError error;
  File f = OpenForUpdate(path, 0, error);
  ASSERT_TRUE(f.is_open()) << error.text;
  const auto start = std::chrono::steady_clock::now();
  int checks = 0;
  LockWait wait{20s, [&] {
                  return ++checks == 3 ||
                         std::chrono::steady_clock::now() - start > 10s;
                }};
  EXPECT_EQ(LockWithin(f, LockKind::kShared, kJamLockRange, wait, error),
            LockResult::kInterrupted);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(error.code, EINTR);
  EXPECT_EQ(error.text, path + ": the wait for its lock was called off");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Locks, AWaitEndsWithTheLockWhenItsHolderGoes) {
  TempDir dir;
  const std::string path = dir.path() + "msgid.dat";
  Holder holder(path, LockKind::kExclusive, kWholeFile);
  const pid_t releaser = ::fork();
  if (releaser == 0) {
    // The holder goes once the test waits for the lock (asleep between
    // tries).
    const pid_t waiter = ::getppid();
    testing::WaitUntil([&] {
      return testing::HasOpen(waiter, path) && testing::Sleeping(waiter);
    });
    ::kill(holder.pid(), SIGKILL);
    ::_exit(0);
  }
  FileError error;
  File f = OpenForUpdate(path, 0, error);
  EXPECT_EQ(LockWithin(f, LockKind::kExclusive, kWholeFile, 20s, error),
            LockResult::kLocked)
      << error.text;
  ::waitpid(releaser, nullptr, 0);
}

}  // namespace
}  // namespace nuvarion::platform
