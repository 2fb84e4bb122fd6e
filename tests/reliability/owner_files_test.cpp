// The board's files are its owner's: users.db holds password hashes, the
// bases private mail, the log callers' addresses. A board laid out and used
// under umask 000 holds no file another local user can read or write.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "tests/reliability/reliability_support.h"

namespace nuvarion::testing {
namespace {

std::map<std::string, mode_t>* walked = nullptr;
size_t walked_prefix = 0;

int Note(const char* path, const struct stat* st, int, struct FTW*) {
  (*walked)[std::string(path).substr(walked_prefix)] = st->st_mode & 07777;
  return 0;
}

// Every name below the board with its permission bits (the board's
// own folder is "/"), links not followed; `dir` ends with a slash.
std::map<std::string, mode_t> ModesBelow(const std::string& dir) {
  std::map<std::string, mode_t> modes;
  walked = &modes;
  walked_prefix = dir.size() - 1;  // names keep their leading slash
  EXPECT_EQ(::nftw(dir.c_str(), Note, 16, FTW_PHYS), 0);
  walked = nullptr;
  return modes;
}

TEST(OwnerFiles, UnderUmask000TheBoardKeepsEveryFileForItsOwner) {
  const mode_t old_mask = ::umask(0);
  {
    TestBoard board;  // `nuvarion init`, under the umask of this process
    ASSERT_EQ(board.Run("Ann Caller", DemoAnswers()).exit_code, 0);
    // A post that cannot be stored: the report goes to bad mail.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
      ::unlink((board.dir() + "msgbase/sysop" + ext).c_str());
    ASSERT_EQ(::mkdir((board.dir() + "msgbase/sysop.jhr").c_str(), 0700), 0);
    ASSERT_EQ(board.Run("Bob Caller", DemoAnswers()).exit_code, 0);
    ::rmdir((board.dir() + "msgbase/sysop.jhr").c_str());

    const std::map<std::string, mode_t> modes = ModesBelow(board.dir());
    // What must be there for the test to mean anything.
    for (const char* made :
         {"/users.db", "/system.log", "/msgbase/welcome.jhr",
          "/msgbase/welcome.jdt", "/nodes/node1.lck", "/node1", "/badmail",
          "/board.ini", "/NUVARION.INI", "/text/WELCOME.TXT"}) {
      EXPECT_EQ(modes.count(made), 1u) << made;
    }
    EXPECT_FALSE(FilesIn(board, "badmail").empty());
    for (const auto& [name, mode] : modes) {
      SCOPED_TRACE(name);
      struct stat st;
      ASSERT_EQ(::lstat((board.dir() + name).c_str(), &st), 0);
      const bool program = name.rfind("/pex/", 0) == 0;
      const mode_t want = S_ISDIR(st.st_mode) ? 0700 : program ? 0700 : 0600;
      EXPECT_EQ(mode, want);
    }
  }
  ::umask(old_mask);
}

}  // namespace
}  // namespace nuvarion::testing
