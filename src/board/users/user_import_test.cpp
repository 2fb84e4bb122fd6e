// Files of 1024-byte records into the user base: a kept .usr, a users.dat
// of an earlier version (imported by itself on the first start).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "board/users/user_base.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using nuvarion::testing::TempDir;

// A record as a file of this version holds it: the name at byte 4, the
// level at byte 0x60, byte 908 saying its years are two-digit ones, and
// every other byte a pattern of its own.
std::string RecordBytes(const std::string& name, int level, uint8_t seed) {
  std::string bytes(1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(seed + i * 13);
  std::fill(bytes.begin() + 4, bytes.begin() + 4 + 36, '\0');
  bytes.replace(4, name.size(), name);
  bytes[0x60] = static_cast<char>(level);
  bytes[0x61] = 0;
  bytes[908] = 1;
  return bytes;
}

std::string Stored(const UserBase& users, const std::string& name) {
  host::UserRecord r;
  std::string error;
  if (!users.Find(name, r, error)) return "(none) " + error;
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

class UserImportTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> notes_;
};

TEST_F(UserImportTest, ImportsWholeRecordsAndRefusesNamesAlreadyThere) {
  UserBase users(dir_.path());
  const std::string ann = RecordBytes("Ann Caller", 20, 1),
                    bob = RecordBytes("Bob Caller", 30, 2);
  dir_.Write("one.usr", ann);
  dir_.Write("two.dat", ann + bob);
  ImportReport report;
  std::string error;
  ASSERT_TRUE(users.Import(dir_.path() + "one.usr", false, report, error))
      << error;
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(Stored(users, "ann caller"), ann);

  // Ann is there already, byte for byte; Bob is new.
  ASSERT_TRUE(users.Import(dir_.path() + "two.dat", false, report, error))
      << error;
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(report.same, 1u);
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(Stored(users, "Bob Caller"), bob);

  // A record of a name already there, changed: refused, unless replacing.
  const std::string ann_later = RecordBytes("ANN CALLER", 40, 9);
  dir_.Write("later.usr", bob + ann_later + std::string(1024, '\0'));
  ASSERT_TRUE(users.Import(dir_.path() + "later.usr", false, report, error))
      << error;
  EXPECT_EQ(report.added, 0u);
  EXPECT_EQ(report.same, 1u);
  EXPECT_EQ(report.refused,
            (std::vector<std::string>{
                "record 2, ANN CALLER: that name is already in the user base",
                "record 3 has no name"}));
  EXPECT_EQ(Stored(users, "Ann Caller"), ann);
  ASSERT_TRUE(users.Import(dir_.path() + "later.usr", true, report, error))
      << error;
  EXPECT_EQ(report.replaced, 1u);
  EXPECT_EQ(Stored(users, "Ann Caller"), ann_later);
}

TEST_F(UserImportTest, APartRecordAtTheEndIsReportedNeverStored) {
  UserBase users(dir_.path());
  const std::string ann = RecordBytes("Ann Caller", 20, 1);
  const std::string cut = RecordBytes("Cut Caller", 30, 2).substr(0, 700);
  dir_.Write("cut.dat", ann + cut);
  ImportReport report;
  std::string error;
  ASSERT_TRUE(users.Import(dir_.path() + "cut.dat", false, report, error))
      << error;
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(report.fragment, 700u);
  EXPECT_EQ(Stored(users, "Ann Caller"), ann);
  EXPECT_EQ(Stored(users, "Cut Caller").substr(0, 6), "(none)");
}

TEST_F(UserImportTest, AFileThatCannotBeReadStoresNothing) {
  UserBase users(dir_.path());
  ASSERT_EQ(::mkfifo((dir_.path() + "fifo.usr").c_str(), 0644), 0);
  ImportReport report;
  std::string error;
  EXPECT_FALSE(users.Import(dir_.path() + "fifo.usr", false, report, error));
  EXPECT_EQ(error, dir_.path() + "fifo.usr cannot be read: it is a FIFO");
  EXPECT_FALSE(users.Import(dir_.path() + "missing.usr", false, report, error));
  EXPECT_NE(error.find("missing.usr"), std::string::npos) << error;
}

TEST_F(UserImportTest, AnOldUsersDatIsImportedOnTheFirstStartAndRenamed) {
  const std::string ann = RecordBytes("Ann Caller", 20, 1),
                    bob = RecordBytes("Bob Caller", 30, 2);
  const std::string twin =
      RecordBytes("ann  caller", 99, 3);  // a second Ann, as `cat >>` made
  const std::string old = ann + bob + twin + "tail";
  dir_.Write("users.dat", old);
  {
    UserBase users(dir_.path(),
                   [this](const std::string& n) { notes_.push_back(n); });
    std::string error;
    ASSERT_TRUE(users.Open(error)) << error;
    EXPECT_EQ(Stored(users, "Ann Caller"), ann)
        << "the first of a name wins, as before";
    EXPECT_EQ(Stored(users, "Bob Caller"), bob);
  }
  EXPECT_FALSE(dir_.Exists("users.dat"));
  EXPECT_EQ(dir_.Read("users.dat.imported"), old);
  const std::string d = dir_.path();
  EXPECT_EQ(
      notes_,
      (std::vector<std::string>{
          "board: " + d + "users.dat imported into " + d +
              "users.db (2 added); the file is now " + d + "users.dat.imported",
          "board: " + d +
              "users.dat: record 3, ann  caller: that name is already "
              "in the user base; not imported",
          "board: " + d +
              "users.dat ends in a part-record of 4 bytes; not "
              "imported"}));

  // Once only: the next start finds nothing to import.
  notes_.clear();
  UserBase again(dir_.path(),
                 [this](const std::string& n) { notes_.push_back(n); });
  std::string error;
  ASSERT_TRUE(again.Open(error)) << error;
  EXPECT_TRUE(notes_.empty());

  // A users.dat put back beside the base (a crash between the import and
  // the rename) changes nothing and keeps the earlier copy.
  dir_.Write("users.dat", ann + bob);
  UserBase third(dir_.path(),
                 [this](const std::string& n) { notes_.push_back(n); });
  ASSERT_TRUE(third.Open(error)) << error;
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_NE(notes_[0].find("(0 added, 2 there already); the file is now " + d +
                           "users.dat.imported.2"),
            std::string::npos)
      << notes_[0];
  EXPECT_EQ(dir_.Read("users.dat.imported"), old);
}

// A users.dat of zeros (a disk image, a file overwritten) refuses every
// record: the log names ten and counts the rest, a few lines whatever the
// file's size.
TEST_F(UserImportTest, AUsersDatOfGarbageWritesAFewLogLines) {
  dir_.Write("users.dat", std::string(5000 * 1024, '\0'));
  UserBase users(dir_.path(),
                 [this](const std::string& n) { notes_.push_back(n); });
  std::string error;
  ASSERT_TRUE(users.Open(error)) << error;
  const std::string d = dir_.path();
  ASSERT_EQ(notes_.size(), 12u);
  EXPECT_EQ(notes_[1],
            "board: " + d + "users.dat: record 1 has no name; not imported");
  EXPECT_EQ(notes_[10],
            "board: " + d + "users.dat: record 10 has no name; not imported");
  EXPECT_EQ(notes_[11], "board: " + d +
                            "users.dat: 4990 more records not imported, for "
                            "the same reasons or others; `nuvarion user "
                            "import` lists every one");
}

TEST_F(UserImportTest, RecordsOfAnEarlierVersionGetTwoDigitYearsOnTheWayIn) {
  // Years counted from 1900 and byte 908 zero, as earlier versions wrote.
  std::string old = RecordBytes("Old Timer", 20, 4);
  old[868] = 22;
  old[869] = 3;
  old[870] = static_cast<char>(127);  // 2027
  old[908] = 0;
  const std::string current = RecordBytes("New Timer", 20, 5);
  dir_.Write("users.dat", old + current);
  UserBase users(dir_.path(),
                 [this](const std::string& n) { notes_.push_back(n); });
  std::string error;
  ASSERT_TRUE(users.Open(error)) << error;
  std::string expected = old;
  expected[870] = 27;
  expected[908] = 1;
  EXPECT_EQ(Stored(users, "Old Timer"), expected);
  EXPECT_EQ(Stored(users, "New Timer"), current);
  const std::string d = dir_.path();
  ASSERT_FALSE(notes_.empty());
  EXPECT_EQ(
      notes_[0],
      "board: " + d + "users.dat imported into " + d +
          "users.db (2 added, 1 of an earlier version converted to two-digit "
          "years); the file is now " +
          d + "users.dat.imported");
}

TEST_F(UserImportTest, AnOldUsersDatThatCannotBeReadKeepsTheBaseShut) {
  ASSERT_EQ(::mkdir((dir_.path() + "users.dat").c_str(), 0755), 0);
  UserBase users(dir_.path());
  std::string error;
  EXPECT_FALSE(users.Open(error));
  const std::string d = dir_.path();
  EXPECT_EQ(error, "cannot import " + d + "users.dat into " + d + "users.db: " +
                       d + "users.dat cannot be read: it is a folder");
}

}  // namespace
}  // namespace nuvarion::board
