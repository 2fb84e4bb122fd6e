// The sysop's changes to the user base: each one transaction that leaves
// nothing behind when refused, and the listing's index on older bases.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/users/user_base.h"
#include "tests/support/scripted_host.h"
#include "tests/support/sqlite_open.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::OpenTestSqlite;
using nuvarion::testing::TempDir;

host::UserRecord Caller(const std::string& name, int16_t level,
                        uint32_t first_call) {
  host::UserRecord r;
  r.SetName(name);
  r.SetLevel(level);
  r.SetLong(0x380, first_call);
  return r;
}

bool Execute(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  const bool ok =
      OpenTestSqlite(db, &h) == SQLITE_OK &&
      sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(h);
  return ok;
}

int Count(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  sqlite3_stmt* s = nullptr;
  int n = -1;
  if (OpenTestSqlite(db, &h) == SQLITE_OK &&
      sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(h);
  return n;
}

TEST(UserChanges, ARefusedOrUnknownChangeLeavesTheBaseFreeAndUnchanged) {
  TempDir dir;
  UserBase users(dir.path());
  std::string error;
  ASSERT_TRUE(users.Save(Caller("Ann Caller", 20, 100), error)) << error;
  host::UserRecord before;
  std::string reason;
  EXPECT_EQ(users.Change(
                "ann caller",
                [](const host::UserRecord&) { return std::string("on line"); },
                [](host::UserRecord& r) { r.SetLevel(99); }, before, reason),
            ChangeOutcome::kRefused);
  EXPECT_EQ(reason, "on line");
  EXPECT_EQ(users.Remove("Nobody", nullptr, before, reason),
            ChangeOutcome::kNoSuchUser);
  // The write lock was given back: another connection writes at once, and
  // this one's next write is committed, not left in an open transaction.
  UserBase other(dir.path());
  ASSERT_TRUE(other.Open(error, std::chrono::milliseconds(100))) << error;
  EXPECT_TRUE(other.Save(Caller("Bob Caller", 30, 200), error)) << error;
  EXPECT_TRUE(users.Save(Caller("Cy Caller", 40, 300), error)) << error;
  host::UserRecord found;
  ASSERT_TRUE(other.Find("Ann Caller", found, error)) << error;
  EXPECT_EQ(found.Level(), 20);
  EXPECT_TRUE(other.Find("Cy Caller", found, error)) << error;

  EXPECT_EQ(users.Change(
                "ANN CALLER", nullptr,
                [](host::UserRecord& r) { r.SetLevel(99); }, before, reason),
            ChangeOutcome::kDone)
      << reason;
  EXPECT_EQ(before.Level(), 20);
  ASSERT_TRUE(other.Find("Ann Caller", found, error)) << error;
  EXPECT_EQ(found.Level(), 99);
  EXPECT_EQ(users.Remove("bob caller", nullptr, before, reason),
            ChangeOutcome::kDone);
  EXPECT_FALSE(other.Find("Bob Caller", found, error));
  EXPECT_EQ(error, "");
}

// A session's end writes only the fields it changed since it read the
// record: the sysop's level and expiry set meanwhile stay, a field both
// changed is the session's, and a row deleted meanwhile is not made again.
TEST(UserChanges, ASessionSavesOnlyWhatItChangedOntoTheRowAsItIsNow) {
  TempDir dir;
  UserBase users(dir.path());
  std::string error;
  const host::UserRecord read = Caller("Ann Caller", 10, 100);
  ASSERT_TRUE(users.Save(read, error)) << error;

  // Meanwhile, the sysop: level 5, an expiry (day, month, year, level), and
  // a city the session changes too.
  host::UserRecord before;
  std::string reason;
  ASSERT_EQ(users.Change(
                "Ann Caller", nullptr,
                [](host::UserRecord& r) {
                  r.SetLevel(5);
                  r.data()[0x364] = 1;
                  r.data()[0x365] = 1;
                  r.data()[0x366] = 30;
                  r.SetExpLevel(7);
                  r.data()[0x96] = 'X';
                },
                before, reason),
            ChangeOutcome::kDone);

  host::UserRecord mine = read;
  mine.SetLong(0x384, 500);  // last call
  mine.SetLong(0x388, 1);    // calls
  std::memcpy(mine.data() + 0x96, "Oslo", 5);
  ASSERT_EQ(users.SaveChanges(read, mine, false, error), ChangeOutcome::kDone)
      << error;
  host::UserRecord now;
  ASSERT_TRUE(users.Find("Ann Caller", now, error)) << error;
  EXPECT_EQ(now.Level(), 5);
  EXPECT_EQ(now.data()[0x364], 1);
  EXPECT_EQ(now.data()[0x366], 30);
  EXPECT_EQ(now.ExpLevel(), 7);
  EXPECT_EQ(now.Long(0x384), 500u);
  EXPECT_EQ(now.Long(0x388), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.data() + 0x96)),
            "Oslo");
  EXPECT_EQ(Count(dir.path() + "users.db",
                  "SELECT last_call FROM users WHERE folded_name = "
                  "'ann caller'"),
            500);

  ASSERT_EQ(users.Remove("Ann Caller", nullptr, before, reason),
            ChangeOutcome::kDone);
  EXPECT_EQ(users.SaveChanges(read, mine, false, error), ChangeOutcome::kNoSuchUser);
  EXPECT_FALSE(users.Find("Ann Caller", now, error));
  EXPECT_EQ(Count(dir.path() + "users.db", "SELECT count(*) FROM users"), 0);
}

// A base made before the listing existed gets the index on its first
// listing, so the rows come in order without a sort of them all.
TEST(UserChanges, TheFirstListingOfAnOlderBaseMakesItsIndex) {
  TempDir dir;
  const std::string db = dir.path() + "users.db";
  {
    UserBase users(dir.path());
    std::string error;
    for (auto [name, first] :
         {std::pair{"Bob", 300u}, {"Ann", 0u}, {"Cy", 200u}})
      ASSERT_TRUE(users.Save(Caller(name, 10, first), error)) << error;
  }
  ASSERT_TRUE(Execute(db, "DROP INDEX users_by_first_call"));
  ASSERT_EQ(Count(db,
                  "SELECT count(*) FROM sqlite_master WHERE name = "
                  "'users_by_first_call'"),
            0);
  UserBase users(dir.path());
  std::vector<std::string> order;
  std::string error;
  ASSERT_TRUE(users.List(
      0,
      [&](const ListedCaller& c) {
        return order.push_back(c.record.Name()), true;
      },
      error))
      << error;
  EXPECT_EQ(order, (std::vector<std::string>{"Ann", "Cy", "Bob"}));
  EXPECT_EQ(Count(db,
                  "SELECT count(*) FROM sqlite_master WHERE name = "
                  "'users_by_first_call'"),
            1);
  order.clear();
  ASSERT_TRUE(users.List(
      150,
      [&](const ListedCaller& c) {
        return order.push_back(c.record.Name()), false;
      },
      error));
  EXPECT_EQ(order, (std::vector<std::string>{"Cy"}))
      << "from 150 on, and stopped after one";
}

}  // namespace
}  // namespace nuvarion::board
