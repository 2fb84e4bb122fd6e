#include "board/session/logon.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>

#include "board/session/logon_outcome.h"
#include "board/users/password.h"
#include "board/users/reset_code.h"
#include "platform/fake_clock_env.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scripted_host.h"

namespace nuvarion::board {
namespace {

using testing::TempDir;

// Plays typed answers: the 36-character name field (one more than a record
// holds, so that a longer name is refused whole), passwords, choices. The
// caller hangs up when they run out.
struct TypedIo : testing::FakeCallerLine {
  explicit TypedIo(std::deque<std::string> typed)
      : FakeCallerLine(true, std::move(typed)) {}
  // "y" is yes; anything else no.
  bool AskYesNo(bool) override {
    if (answers.empty()) throw CallerGone{"caller hung up"};
    const std::string a = answers.front();
    answers.pop_front();
    return a == "y";
  }
  void PressAnyKey() override { shown += "[any key]"; }
};

// "Jürgen Krämer" in code page 437 (ü 0x81, ä 0x84), and in capitals (Ü
// 0x9A, Ä 0x8E) as a caller's terminal sends them.
const std::string kJuergen = "J\x81rgen Kr\x84mer";
const std::string kJuergenCaps = "J\x9ARGEN KR\x8EMER";

class LogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Add("Ann  Lee", "annspass", false);  // a questionnaire left unfinished
    Add("Bob Stone", "bobspass", true);  // registered
    Add(kJuergen, "juergen1", false);
    Add("Old Unfinished", "", false);  // from before passwords
    Add("Old Registered", "", true);
    rules_.sysop_name = "Sam Sysop";
    rules_.wrong_password_pause = std::chrono::milliseconds(0);
    rules_.address = "192.0.2.7";
    rules_.now = [] { return int64_t{1800000000}; };
  }
  void Add(const std::string& name, const std::string& password, bool finished,
           const std::string& address = "", uint32_t first_call = 0) {
    host::UserRecord r;
    r.SetName(name);
    r.SetLong(host::UserRecord::kFirstCallOffset, first_call);
    CallerAccount account;
    std::string error;
    if (!password.empty()) {
      ASSERT_TRUE(HashPassword(password, account.password_hash, error));
    }
    account.remote_address = address;
    bool exists = false;
    ASSERT_TRUE(users_.Create(r, exists, error, account)) << error;
    if (finished) {
      ASSERT_TRUE(users_.SetFinished(name, error)) << error;
    }
  }
  LogonResult Run(TypedIo& io) {
    return Logon(io, users_, rules_,
                 [this](const std::string& line) { log_ += line + "\n"; });
  }

  TempDir dir_;
  UserBase users_{dir_.path()};
  LogonRules rules_;
  std::string log_;
};

TEST_F(LogonTest, RefusesNamesThatCanBeNobodys) {
  struct Case {
    std::string typed;
    std::string refused;  // "" when the name can be a caller's
  } cases[] = {
      {"Carol King", ""},
      {"  carol   king ", ""},
      {"Bob Stone", ""},  // taken, but that is for the password to settle
      {"Sam Sysop", "That name is not available."},  // without a record
      {"sam  SYSOP", "That name is not available."},
      {"All", "That name is not available."},
      {"", "Please type a name."},
      {"   ", "Please type a name."},
      {"Bob\x01Stone", "A name may hold printable characters only."},
      {"Bob\x1b[2JStone", "A name may hold printable characters only."},
      {std::string(35, 'x'), ""},
      {std::string(36, 'x'),
       "That name is too long: a name has at most 35 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Visible(c.typed));
    EXPECT_EQ(RefusedName(TidyName(c.typed), "Sam Sysop"), c.refused);
  }
}

TEST_F(LogonTest, ANewCallerChoosesAPasswordTypedTwice) {
  TypedIo io({"", "Carol  King", "y", "short", "secret1", "secret2", "secret1",
              "secret1"});
  const LogonResult r = Run(io);
  ASSERT_EQ(r.kind, LogonResult::Kind::kNewCaller) << r.reason;
  EXPECT_EQ(r.name, "Carol King");
  EXPECT_TRUE(PasswordMatches("secret1", r.password_hash));
  EXPECT_EQ(io.secrets, 5);  // every password through the hidden field
  EXPECT_NE(io.shown.find("Your name: "), std::string::npos);
  EXPECT_NE(io.shown.find(
                "Choose a password (at least 6 characters; it is not shown): "),
            std::string::npos);
  EXPECT_NE(io.shown.find("\x01"
                          "A password needs at least 6 characters."),
            std::string::npos);
  EXPECT_NE(io.shown.find("\x01The two passwords are not the same."),
            std::string::npos);
  for (const char* typed : {"short", "secret1", "secret2"}) {
    EXPECT_EQ(io.shown.find(typed), std::string::npos) << typed;
    EXPECT_EQ(log_.find(typed), std::string::npos) << typed;
    EXPECT_EQ(r.password_hash.find(typed), std::string::npos) << typed;
  }

  TypedIo never(
      {"Carol King", "y", "abc", "abcdefg", "abcdefh", "x", "123456"});
  const LogonResult no = Run(never);
  EXPECT_EQ(no.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(no.reason, "logon ended: no password chosen in 3 tries");
  EXPECT_NE(never.shown.find("No password could be set. Goodbye."),
            std::string::npos);
}

TEST_F(LogonTest, AReturningCallerNeedsThePassword) {
  struct Case {
    const char* what;
    std::deque<std::string> typed;
    LogonResult::Kind kind;
    std::string name;
    std::string log;     // what `log` received
    std::string reason;  // kLetGo
    std::string shown;   // a text the caller saw
  } cases[] = {
      {"right at once",
       {"ann lee", "annspass"},
       LogonResult::Kind::kReturningCaller,
       "Ann  Lee",
       "Ann  Lee logged on from 192.0.2.7\n",
       "",
       "Your questionnaire was not finished: it starts again now."},
      {"code page 437 capitals",
       {kJuergenCaps, "juergen1"},
       LogonResult::Kind::kReturningCaller,
       kJuergen,
       kJuergen + " logged on from 192.0.2.7\n",
       "",
       "Welcome back, " + kJuergen},
      {"wrong twice, then right",
       {"Ann Lee", "annspas", "ANNSPASS", "annspass"},
       LogonResult::Kind::kReturningCaller,
       "Ann  Lee",
       "Ann  Lee logged on from 192.0.2.7 after 2 wrong passwords\n",
       "",
       "\x01That password is wrong."},
      {"three wrong",
       {"Ann Lee", "a", "bobspass", "", "annspass"},
       LogonResult::Kind::kLetGo,
       "",
       "",
       "3 wrong passwords for Ann  Lee from 192.0.2.7; caller let go",
       "Three wrong passwords. Goodbye."},
      {"registered",
       {"bob stone", "bobspass"},
       LogonResult::Kind::kLetGo,
       "",
       "Bob Stone logged on from 192.0.2.7\n",
       "Bob Stone is registered already; session ended",
       "You are registered already, Bob Stone.\n\nThank you for calling. "
       "Goodbye!\n[any key]"},
      {"no password yet, unfinished",
       {"old unfinished", "newpass1", "newpass1"},
       LogonResult::Kind::kReturningCaller,
       "Old Unfinished",
       "password chosen for Old Unfinished from 192.0.2.7\n",
       "",
       "Your name has no password yet: please choose one now."},
      {"no password yet, registered",
       {"old registered", "newpass1", "newpass1"},
       LogonResult::Kind::kLetGo,
       "",
       "",
       "Old Registered from 192.0.2.7 is registered but has no password; not "
       "logged on",
       "This name has no password. Please ask the sysop to set one."},
  };
  // The wrong passwords of one case would lock the next one out (their
  // address is the same): the lockout has a test of its own.
  rules_.password_tries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    TypedIo io(c.typed);
    const LogonResult r = Run(io);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(log_, c.log);
    EXPECT_NE(io.shown.find(c.shown), std::string::npos)
        << testing::Visible(io.shown);
    if (c.kind == LogonResult::Kind::kReturningCaller) {
      EXPECT_EQ(r.name, c.name);
      EXPECT_EQ(r.record.Name(), c.name);
    }
  }
  // The hash chosen for a record without one comes back to be stored.
  TypedIo io({"Old Unfinished", "newpass1", "newpass1"});
  EXPECT_TRUE(PasswordMatches("newpass1", Run(io).password_hash));
}

// Every wrong password costs the caller the pause (2 s unless the board
// says otherwise) times the wrong ones in a row, before the next try, the
// last one too; a right one none, and it starts the count again. Timed on
// the fake clock: the user base's files are real.
TEST_F(LogonTest, EachWrongPasswordIsFollowedByThePause) {
  EXPECT_EQ(LogonRules{}.wrong_password_pause, std::chrono::milliseconds(2000));
  struct TimedIo : TypedIo {
    TimedIo(platform::MemoryEnv& clock, std::deque<std::string> typed)
        : TypedIo(std::move(typed)), clock_(clock) {}
    std::string ReadSecret(int max_length) override {
      asked_at.push_back(Ms(clock_.Elapsed()));
      return TypedIo::ReadSecret(max_length);
    }
    static std::chrono::milliseconds::rep Ms(std::chrono::microseconds t) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
    }
    platform::MemoryEnv& clock_;
    std::vector<std::chrono::milliseconds::rep> asked_at;  // fake ms
  };
  const struct {
    const char* what;
    std::deque<std::string> typed;
    std::vector<std::chrono::milliseconds::rep> asked_at;
    std::chrono::milliseconds::rep ended_at;
  } cases[] = {
      {"right at once", {"Ann Lee", "annspass"}, {0}, 0},
      {"wrong twice, then right",
       {"Ann Lee", "annspas", "ANNSPASS", "annspass"},
       {0, 2000, 6000},
       6000},
      {"three wrong", {"Ann Lee", "a", "b", "c"}, {0, 2000, 6000}, 12000},
      {"three more wrong, the count going on",
       {"Ann Lee", "a", "b", "c"},
       {0, 8000},
       8000},
  };
  rules_.wrong_password_pause = LogonRules{}.wrong_password_pause;
  rules_.address = "";  // the name's count alone
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakeClockEnv env;
    platform::ScopedEnv scoped(env);
    TimedIo io(env.clock(), c.typed);
    Run(io);
    EXPECT_EQ(io.asked_at, c.asked_at);
    EXPECT_EQ(TimedIo::Ms(env.clock().Elapsed()), c.ended_at);
  }
}

// Wrong passwords are counted per name and per address across calls:
// PasswordTries of them in a row close logons as that name (from anywhere)
// and from that address (as any name) for LockoutMinutes, the right
// password included; then they open again. Each lockout is logged.
TEST_F(LogonTest, WrongPasswordsLockTheNameAndTheAddressForAWhile) {
  int64_t now = 1800000000;
  rules_.now = [&now] { return now; };
  rules_.password_tries = 4;
  rules_.lockout_minutes = 10;
  auto call = [&](const std::string& address, std::deque<std::string> typed) {
    rules_.address = address;
    log_.clear();
    TypedIo io(std::move(typed));
    return Run(io);
  };
  // Three wrong from one address, the fourth from another: the name locks.
  EXPECT_EQ(call("192.0.2.7", {"Ann Lee", "a", "b", "c"}).reason,
            "3 wrong passwords for Ann  Lee from 192.0.2.7; caller let go");
  EXPECT_EQ(call("198.51.100.1", {"Ann Lee", "d"}).reason,
            "Ann  Lee from 198.51.100.1 locked out for 10 minute(s) after 4 "
            "wrong passwords (PasswordTries)");
  now += 9 * 60;
  LogonResult r = call("203.0.113.9", {"Ann Lee", "annspass"});
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(r.reason,
            "Ann  Lee from 203.0.113.9 not logged on: locked after wrong "
            "passwords for another 1 minute(s) (PasswordTries, "
            "LockoutMinutes)");
  // 198.51.100.1 made one of the four: another name from there still logs on.
  EXPECT_EQ(call("198.51.100.1", {kJuergen, "juergen1"}).kind,
            LogonResult::Kind::kReturningCaller);
  now += 61;
  EXPECT_EQ(call("203.0.113.9", {"Ann Lee", "annspass"}).kind,
            LogonResult::Kind::kReturningCaller);

  // One address trying name after name locks itself, for every name.
  EXPECT_EQ(call("192.0.2.66", {kJuergen, "x", "y", "z"}).kind,
            LogonResult::Kind::kLetGo);
  EXPECT_EQ(call("192.0.2.66", {"Ann Lee", "x"}).reason,
            "Ann  Lee from 192.0.2.66 locked out for 10 minute(s) after 4 "
            "wrong passwords (PasswordTries)");
  r = call("192.0.2.66", {kJuergen, "juergen1"});
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_NE(r.reason.find("not logged on: locked after wrong passwords"),
            std::string::npos)
      << r.reason;
  EXPECT_EQ(call("192.0.2.67", {kJuergen, "juergen1"}).kind,
            LogonResult::Kind::kReturningCaller);
}

TEST_F(LogonTest, DeniedNamesAndTheLimitPerAddressTurnNewCallersAway) {
  NamePatterns denied;
  denied.Add("*admin*");
  rules_.denied = &denied;
  rules_.new_callers_per_hour = 2;
  // Within the hour and at its edge count; an hour and a second ago does not.
  Add("Eve One", "", false, "192.0.2.7", 1800000000 - 3601);
  Add("Eve Two", "", false, "192.0.2.7", 1800000000 - 3600);

  TypedIo denied_io({"Site ADMIN", "Carol King", "y", "secret1", "secret1"});
  LogonResult r = Run(denied_io);
  EXPECT_EQ(r.kind, LogonResult::Kind::kNewCaller);
  EXPECT_EQ(r.name, "Carol King");
  EXPECT_NE(denied_io.shown.find(
                "\x01That name is not available. Please choose another one."),
            std::string::npos);
  EXPECT_EQ(log_,
            "name Site ADMIN from 192.0.2.7 turned away by the pattern *admin* "
            "(DenyNames)\n");

  Add("Eve Three", "", false, "192.0.2.7", 1800000000 - 10);
  TypedIo limited({"Dan Brown", "y", "secret1", "secret1"});
  r = Run(limited);
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(
      r.reason,
      "new caller Dan Brown from 192.0.2.7 turned away: 2 new callers from "
      "there in the last hour (NewCallersPerHour 2)");
  EXPECT_NE(
      limited.shown.find("No more new callers from your address this hour."),
      std::string::npos);
  // A returning caller from there is not new.
  TypedIo returning({"Ann Lee", "annspass"});
  EXPECT_EQ(Run(returning).kind, LogonResult::Kind::kReturningCaller);
  // Another address, an unknown one, or no limit: the new caller is in.
  for (auto change : {+[](LogonRules& x) { x.address = "192.0.2.8"; },
                      +[](LogonRules& x) { x.address = ""; },
                      +[](LogonRules& x) { x.new_callers_per_hour = 0; }}) {
    LogonRules saved = rules_;
    change(rules_);
    TypedIo io({"Dan Brown", "y", "secret1", "secret1"});
    EXPECT_EQ(Run(io).kind, LogonResult::Kind::kNewCaller);
    rules_ = saved;
  }
}

TEST_F(LogonTest, AsksForANameThreeTimesThenHangsUp) {
  TypedIo stubborn({"All", "sysop", std::string(36, 'x'), "Carol King"});
  const LogonResult r = Run(stubborn);
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(r.reason, "logon refused after 3 names");
  EXPECT_NE(
      log_.find(
          "name sysop from 192.0.2.7 refused: That name is not available.\n"),
      std::string::npos)
      << log_;

  TypedIo gone({"Carol King", "y", "secret1"});
  EXPECT_THROW(Run(gone), CallerGone);
}

// A typo is no new account: a No to "Sign up as ...?" and an empty Enter
// cost no try, while refused names do.
TEST_F(LogonTest, ASignUpIsConfirmedAndANoCostsNoTry) {
  TypedIo io({"", "Bob Calller", "n", "", "Carol King", "n", "All", "sysop",
              "Dan Brown", "y", "secret1", "secret1"});
  const LogonResult r = Run(io);
  ASSERT_EQ(r.kind, LogonResult::Kind::kNewCaller) << r.reason;
  EXPECT_EQ(r.name, "Dan Brown");
  EXPECT_NE(io.shown.find("No caller is called Bob Calller here. Sign up as "
                          "Bob Calller?"),
            std::string::npos)
      << testing::Visible(io.shown);
  EXPECT_NE(log_.find("name Bob Calller from 192.0.2.7: sign-up declined\n"),
            std::string::npos)
      << log_;
  EXPECT_EQ(io.shown.find("Choose a password"),
            io.shown.rfind("Choose a password"));  // asked for Dan only
}

// Where the application is decides what a returning caller reads. Each
// text that ends the call waits for a key.
TEST_F(LogonTest, AReturningCallerLearnsTheOutcome) {
  Add("Pia Pending", "piaspass", true);
  Add("Abe Approved", "abespass", true);
  Add("Dee Denied", "deespass", true);
  std::string error;
  ApplicationState state;
  ASSERT_TRUE(
      users_.FinishApplication("Pia Pending", false, 1700000000, state, error));
  for (const char* name : {"Abe Approved", "Dee Denied"}) {
    ASSERT_TRUE(
        users_.FinishApplication(name, false, 1700000000, state, error));
    Settlement verdict;
    verdict.approve = name[0] == 'A';
    verdict.by = "Sam Sysop";
    verdict.when = 1700003600;
    verdict.reason = "Please use your real name.";
    host::UserRecord before;
    ApplicationInfo was;
    ASSERT_EQ(users_.Settle(name, verdict, nullptr, before, was, error),
              ChangeOutcome::kDone)
        << error;
  }
  struct Case {
    std::deque<std::string> typed;
    std::string reason;
    std::string shown;
    bool approval_told;
  } cases[] = {
      {{"pia pending", "piaspass"},
       "Pia Pending's application is pending; caller told and let go",
       "Your application waits for the sysop since " +
           BoardTimeText(1700000000) + ".",
       false},
      {{"dee denied", "deespass"},
       "Dee Denied's application is denied; caller told and let go",
       "The sysop's reason: \x06Please use your real name.\x07\n\nThank you "
       "for calling. Goodbye!\n[any key]",
       false},
      {{"abe approved", "abespass"},
       "Abe Approved is registered already; session ended",
       "your application was approved (" + BoardTimeText(1700003600) +
           ").\x07\n\n\x07You are registered already, Abe Approved.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.front());
    TypedIo io(c.typed);
    const LogonResult r = Run(io);
    EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.approval_told, c.approval_told);
    EXPECT_NE(io.shown.find(c.shown), std::string::npos)
        << testing::Visible(io.shown);
    EXPECT_NE(io.shown.find("[any key]"), std::string::npos);
  }
  // Told once: the approval is not news the next time.
  ASSERT_TRUE(users_.MarkOutcomeTold("Abe Approved", error));
  TypedIo again({"abe approved", "abespass"});
  EXPECT_FALSE(Run(again).approval_told);
  EXPECT_EQ(again.shown.find("approved"), std::string::npos);
}

// A reset password: the one-time code first (letter case and the dash
// aside), then a new password; no code, a wrong one or an old one, no
// logon.
TEST_F(LogonTest, AResetPasswordNeedsTheOneTimeCode) {
  std::string code, hash, error;
  ASSERT_TRUE(MakeResetCode(code, hash, error)) << error;
  ASSERT_TRUE(users_.SetResetCode("Bob Stone", hash, 1800000000 + 60, error));
  std::string lower;
  for (char c : code)
    if (c != '-') lower += static_cast<char>(std::tolower(c));

  TypedIo wrong({"Bob Stone", "bobspass", "AAAA-AAAA", "bobspass"});
  LogonResult r = Run(wrong);
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(r.reason,
            "3 wrong one-time codes for Bob Stone from 192.0.2.7; caller let "
            "go");

  TypedIo right({"Bob Stone", lower, "newpass1", "newpass1"});
  r = Run(right);
  EXPECT_TRUE(r.after_reset);
  EXPECT_TRUE(PasswordMatches("newpass1", r.password_hash));
  EXPECT_EQ(r.reason, "Bob Stone is registered already; session ended");
  EXPECT_EQ(right.shown.find(lower), std::string::npos);

  rules_.now = [] { return int64_t{1800000000 + 60}; };
  TypedIo late({"Bob Stone", code});
  r = Run(late);
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_FALSE(r.after_reset);
  EXPECT_NE(late.shown.find("the code for it has expired"), std::string::npos);
}

TEST_F(LogonTest, AnUnreadableUserBaseLetsNobodyIn) {
  TempDir broken;
  broken.Write("users.db/x", "");  // a directory where the file belongs
  UserBase users(broken.path());
  TypedIo io({"Carol King"});
  const LogonResult r = Logon(io, users, rules_, [](const std::string&) {});
  EXPECT_EQ(r.kind, LogonResult::Kind::kLetGo);
  EXPECT_EQ(r.reason.rfind("logon stopped: ", 0), 0u) << r.reason;
}

TEST_F(LogonTest, ALanguageFromANumberedList) {
  const std::vector<std::string> languages = {"Deutsch", "Nederlands"};
  const struct {
    std::deque<std::string> typed;
    std::string language;
  } cases[] = {{{"2"}, "Deutsch"},
               {{"3"}, "Nederlands"},
               {{"1"}, ""},
               {{""}, ""},
               {{"4", "0", "3"}, "Nederlands"},
               {{"9", "9", "9"}, ""}};
  for (const auto& c : cases) {
    TypedIo io(c.typed);
    EXPECT_EQ(ChooseLanguage(io, languages, "English"), c.language);
    EXPECT_NE(io.shown.find("\x06  2\x07  Deutsch\n\x06  3\x07  Nederlands\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace nuvarion::board
