// Every write, fsync and rename a post or a record save makes, failed in
// turn on the real disk (FaultInjectingEnv over PosixEnv; SQLite's writes
// through its VFS's Allow): the operation says it failed, nothing stored
// before is lost, a failed post's body is in bad mail, and the next clean
// operation works.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/messages/jam/jam_base.h"
#include "board/messages/message_areas.h"
#include "board/users/user_base.h"
#include "host/records.h"
#include "platform/fault_injecting_env.h"
#include "tests/support/scripted_host.h"

namespace nuvarion {
namespace {

using platform::EnvCall;
using platform::FaultInjectingEnv;
using testing::TempDir;

struct Kind {
  EnvCall call;
  const char* name;
  int code;
};
constexpr Kind kKinds[] = {{EnvCall::kWrite, "write", ENOSPC},
                           {EnvCall::kSync, "fsync", EIO},
                           {EnvCall::kRename, "rename", EIO}};

// The calls of each kind that `operation` makes when nothing fails.
std::vector<std::int64_t> CleanCounts(FaultInjectingEnv& env,
                                      const std::function<void()>& operation) {
  env.faults().ResetCounts();
  operation();
  std::vector<std::int64_t> counts;
  for (const Kind& k : kKinds) counts.push_back(env.Count(k.call));
  return counts;
}

class PostFaults : public ::testing::Test {
 protected:
  PostFaults() : env_(platform::PosixEnv()) {
    board_.Write("board.ini",
                 "[Board]\r\n[Area 1]\r\nName = Sysop\r\nKind = local\r\n"
                 "Base = msgbase/sysop\r\n");
    std::string error;
    EXPECT_TRUE(board::LoadBoardConfig(board_.path(), config_, error)) << error;
  }

  // Posts `body` to area 1; the message's number, or -1.
  long Post(const std::string& body) {
    board_.Write("node1/MSGTMP", body + "\r\n");
    board::MessageAreas areas(
        config_, [this](const std::string& l) { log_.push_back(l); });
    return areas.PostMessage("Sysop", "All", "Subject", 1, 0,
                             board_.path() + "node1/");
  }

  std::vector<std::string> Texts() {
    board::jam::BaseReader reader;
    std::string error;
    std::vector<std::string> texts;
    EXPECT_TRUE(reader.Open(board_.path() + "msgbase/sysop", error)) << error;
    EXPECT_EQ(reader.damage(), "");
    for (size_t i = 0; i < reader.size(); ++i) {
      board::jam::Message m;
      if (reader.Read(i, m, error) == board::jam::BaseReader::Slot::kMessage)
        texts.push_back(m.text);
    }
    return texts;
  }

  TempDir board_;
  board::BoardConfig config_;
  std::vector<std::string> log_;
  FaultInjectingEnv env_;
};

TEST_F(PostFaults, EachFailedCallFailsThePostAndLosesNothing) {
  platform::ScopedEnv scoped(env_);
  ASSERT_EQ(Post("first"), 1);
  std::vector<std::string> stored = {"first\r"};
  const std::vector<std::int64_t> counts =
      CleanCounts(env_, [&] { ASSERT_EQ(Post("second"), 2); });
  stored.push_back("second\r");
  ASSERT_GT(counts[0], 0);
  ASSERT_GT(counts[1], 0);
  int tried = 0;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    for (std::int64_t nth = 1; nth <= counts[k]; ++nth) {
      const std::string body =
          std::string(kKinds[k].name) + " " + std::to_string(nth);
      SCOPED_TRACE(body);
      log_.clear();
      env_.FailNth(kKinds[k].call, static_cast<int>(nth), kKinds[k].code);
      EXPECT_EQ(Post(body), -1);
      env_.faults().ClearFaults();
      ++tried;
      // Its body is in bad mail, named in the log line.
      ASSERT_EQ(log_.size(), 1u);
      const std::string marker = "; the message is kept in ";
      const size_t at = log_[0].find(marker);
      ASSERT_NE(at, std::string::npos) << log_[0];
      const std::string kept = log_[0].substr(at + marker.size());
      EXPECT_NE(board_.Read(kept.substr(board_.path().size()))
                    .find("\r\n\r\n" + body + "\r\n"),
                std::string::npos);
      // What was stored before is whole; the next post goes in after it.
      std::vector<std::string> texts = Texts();
      ASSERT_GE(texts.size(), stored.size());
      texts.resize(stored.size());
      EXPECT_EQ(texts, stored);
      const std::string next = "after " + body;
      EXPECT_GT(Post(next), 0) << (log_.empty() ? "" : log_.back());
      stored = Texts();
      ASSERT_FALSE(stored.empty());
      EXPECT_EQ(stored.back(), next + "\r");
    }
  }
  EXPECT_EQ(tried, counts[0] + counts[1] + counts[2]);
}

host::UserRecord Record(const std::string& name, int level) {
  host::UserRecord r;
  for (size_t i = 0; i < r.size(); ++i)
    r.data()[i] = static_cast<uint8_t>(i * 13 + static_cast<size_t>(level));
  r.SetName(name);
  r.SetLevel(static_cast<int16_t>(level));
  return r;
}

std::string Bytes(const host::UserRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

TEST(SaveFaults, EachFailedCallFailsTheSaveAndKeepsTheEarlierRecord) {
  TempDir dir;
  FaultInjectingEnv env(platform::PosixEnv());
  platform::ScopedEnv scoped(env);
  board::UserBase users(dir.path());
  std::string error;
  ASSERT_TRUE(users.Save(Record("Ann Caller", 10), error)) << error;
  ASSERT_TRUE(users.Save(Record("Bob Caller", 10), error)) << error;
  host::UserRecord saved = Record("Ann Caller", 11);
  const std::vector<std::int64_t> counts =
      CleanCounts(env, [&] { ASSERT_TRUE(users.Save(saved, error)) << error; });
  ASSERT_GT(counts[0], 0);
  ASSERT_GT(counts[1], 0);
  int level = 20;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    for (std::int64_t nth = 1; nth <= counts[k]; ++nth) {
      SCOPED_TRACE(std::string(kKinds[k].name) + " " + std::to_string(nth));
      env.FailNth(kKinds[k].call, static_cast<int>(nth), kKinds[k].code);
      error.clear();
      EXPECT_FALSE(users.Save(Record("Ann Caller", level++), error));
      EXPECT_NE(error.find("cannot write " + dir.path() + "users.db: "),
                std::string::npos)
          << error;
      env.faults().ClearFaults();
      // Another connection, as another node would open it, reads the
      // record saved before, and Bob untouched.
      {
        board::UserBase other(dir.path());
        host::UserRecord got;
        ASSERT_TRUE(other.Find("ann caller", got, error)) << error;
        EXPECT_EQ(Bytes(got), Bytes(saved));
        ASSERT_TRUE(other.Find("Bob Caller", got, error)) << error;
        EXPECT_EQ(Bytes(got), Bytes(Record("Bob Caller", 10)));
      }
      saved = Record("Ann Caller", level++);
      EXPECT_TRUE(users.Save(saved, error)) << error;
      host::UserRecord got;
      ASSERT_TRUE(users.Find("Ann Caller", got, error)) << error;
      EXPECT_EQ(Bytes(got), Bytes(saved));
    }
  }
}

}  // namespace
}  // namespace nuvarion
