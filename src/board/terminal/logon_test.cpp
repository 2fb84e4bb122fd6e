#include "board/terminal/logon.h"

#include <deque>

#include <gtest/gtest.h>

#include "tests/support/fake_caller.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

// Plays typed answers into the 35-character name field; the caller hangs
// up when they run out.
struct TypedIo : testing::FakeCallerLine {
  explicit TypedIo(std::deque<std::string> typed) : FakeCallerLine(true, std::move(typed)) {
    field_length = 35;
  }
};

class LogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Ann  Lee", "Bob Stone"}) {
      host::UserRecord r;
      r.SetName(name);
      std::string error;
      ASSERT_TRUE(users_.Save(r, error)) << error;
    }
  }
  TempDir dir_;
  UserBase users_{dir_.path()};
};

TEST_F(LogonTest, RefusesNamesThatAreTakenEmptyOrNotPrintable) {
  struct Case {
    std::string typed;
    std::string refused;  // "" when the name is taken as a new caller's
  } cases[] = {
      {"Carol King", ""},
      {"  carol   king ", ""},
      {"Bob Stonemason", ""},
      {"Bob Stone", "That name is taken. Please choose another one."},
      {"BOB STONE", "That name is taken. Please choose another one."},
      {" Bob  Stone", "That name is taken. Please choose another one."},
      {"ann lee", "That name is taken. Please choose another one."},
      {"Sam Sysop", "That name is taken."},  // the sysop, without a record
      {"sam  SYSOP", "That name is taken."},
      {"All", "That name is taken."},
      {"", "Please type a name."},
      {"   ", "Please type a name."},
      {"Bob\x01Stone", "A name may hold printable characters only."},
      {"Bob\x1b[2JStone", "A name may hold printable characters only."},
      {std::string(36, 'x'), "That name is too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Visible(c.typed));
    std::string error;
    EXPECT_EQ(RefusedName(TidyName(c.typed), users_, "Sam Sysop", error),
              c.refused);
    EXPECT_EQ(error, "");
  }
}

TEST_F(LogonTest, AsksAgainThenHangsUp) {
  TypedIo io({"Bob Stone", "", "Carol  King"});
  std::string name, reason;
  ASSERT_TRUE(AskNewCallerName(io, users_, "Sam Sysop", name, reason));
  EXPECT_EQ(name, "Carol King");
  EXPECT_NE(io.shown.find("\x01That name is taken."), std::string::npos);

  TypedIo stubborn({"Bob Stone", "bob stone", "Ann Lee", "Carol King"});
  EXPECT_FALSE(AskNewCallerName(stubborn, users_, "Sam Sysop", name, reason));
  EXPECT_EQ(name, "");
  EXPECT_EQ(reason, "logon refused after 3 names");

  TypedIo gone({"Bob Stone"});
  EXPECT_THROW(AskNewCallerName(gone, users_, "Sam Sysop", name, reason),
               CallerGone);
}

TEST_F(LogonTest, AnUnreadableUserBaseLetsNobodyIn) {
  TempDir broken;
  broken.Write("users.db/x", "");  // a directory where the file belongs
  UserBase users(broken.path());
  TypedIo io({"Carol King"});
  std::string name, reason;
  EXPECT_FALSE(AskNewCallerName(io, users, "Sam Sysop", name, reason));
  EXPECT_NE(reason.find("logon stopped: "), std::string::npos) << reason;
}

}  // namespace
}  // namespace nuvarion::board
