#include "board/session/logon.h"

#include <algorithm>
#include <ctime>

#include "board/session/logon_outcome.h"
#include "board/texts/caller_texts.h"
#include "board/users/password.h"
#include "platform/env.h"
#include "platform/number.h"

namespace nuvarion::board {
namespace {

constexpr int kNameMax = static_cast<int>(host::UserRecord::kNameWidth) - 1;

// Names that would make messages to the caller public or look like the
// board's own.
constexpr std::string_view kReserved[] = {"All", "Sysop"};

bool Printable(std::string_view name) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
  }
  return true;
}

std::string From(const LogonRules& rules) {
  return rules.address.empty() ? " from an unknown address"
                               : " from " + rules.address;
}

int64_t Now(const LogonRules& rules) {
  return rules.now ? rules.now()
                   : static_cast<int64_t>(platform::CurrentEnv().NowSeconds());
}

// Where wrong passwords are counted: under the name, and under the address
// (so one address cannot try name after name).
std::vector<std::string> FailureKeys(const std::string& name,
                                     const LogonRules& rules) {
  std::vector<std::string> keys = {"name:" + FoldName(name)};
  if (!rules.address.empty()) keys.push_back("address:" + rules.address);
  return keys;
}

// Until when logons as `name` or from the caller's address are closed: 0
// when they are not. A base that cannot say is logged and counts as open:
// the password is still asked.
int64_t LockedUntil(const UserBase& users, const std::string& name,
                    const LogonRules& rules, const LogLine& log) {
  int64_t until = 0;
  for (const std::string& key : FailureKeys(name, rules)) {
    WrongPasswords noted;
    std::string error;
    if (!users.FindWrongPasswords(key, noted, error))
      log("cannot read the wrong passwords of " + key + ": " + error);
    until = std::max(until, noted.locked_until);
  }
  return until > Now(rules) ? until : 0;
}

// A returning caller's password, kLogonTries tries with a pause after each
// wrong one that grows with the wrong ones counted (on every node, across
// calls). True when one was right; false with `locked` set when the wrong
// ones reached PasswordTries.
bool CheckPassword(CallerIo& io, UserBase& users, const std::string& name,
                   const std::string& hash, const LogonRules& rules,
                   const LogLine& log, int& wrong, bool& locked) {
  locked = false;
  for (wrong = 0; wrong < kLogonTries;) {
    io.Write("\x07" + Text(TextId::kYourPassword) + "\x06");
    std::string typed = io.ReadSecret(kPasswordMax);
    const bool right = PasswordMatches(typed, hash);
    Forget(typed);
    if (right) {
      std::string error;
      if (!users.ForgetWrongPasswords(FailureKeys(name, rules).front(), error))
        log("cannot clear the wrong passwords of " + name + ": " + error);
      return true;
    }
    ++wrong;
    int failures = wrong;
    for (const std::string& key : FailureKeys(name, rules)) {
      WrongPasswords noted;
      std::string error;
      if (!users.NoteWrongPassword(key, Now(rules), rules.password_tries,
                                   int64_t{rules.lockout_minutes} * 60, noted,
                                   error)) {
        log("cannot count a wrong password of " + key + ": " + error);
        continue;
      }
      failures = std::max(failures, noted.failures);
      locked |= noted.locked_until != 0;
    }
    io.Write("\x01" + Text(TextId::kPasswordWrong) + "\x07\n");
    io.Flush();
    if (locked) return false;
    // Slows a caller who tries password after password, the more the more
    // wrong ones there were.
    if (rules.wrong_password_pause.count() > 0)
      platform::CurrentEnv().SleepFor(rules.wrong_password_pause *
                                      std::min(failures, 15));
  }
  return false;
}

LogonResult LetGo(std::string reason) {
  LogonResult result;
  result.kind = LogonResult::Kind::kLetGo;
  result.reason = std::move(reason);
  return result;
}

LogonResult Returning(CallerIo& io, UserBase& users,
                      const host::UserRecord& record,
                      const CallerAccount& account, const LogonRules& rules,
                      const LogLine& log) {
  LogonResult result;
  result.kind = LogonResult::Kind::kReturningCaller;
  result.name = record.Name();
  result.record = record;
  if (account.password_hash == kDoorCallerMark && !rules.door_callers_log_on) {
    io.Write("\n\x01" + Text(TextId::kDoorCallersName) + "\x07\n");
    return LetGo(result.name + From(rules) +
                 " is a door caller's name; not logged on (DoorCallersLogOn)");
  }
  if (account.password_hash.empty() && !account.reset_code_hash.empty()) {
    // The sysop reset the password: the one-time code first, then a new
    // password, then the logon goes on as with a right password.
    if (!TypeResetCode(io, account, rules, result)) return result;
    log("password of " + result.name + " chosen after a reset" + From(rules));
    return TellOutcome(io, record, account, rules, std::move(result));
  }
  if (account.password_hash.empty() ||
      account.password_hash == kDoorCallerMark) {
    // A record from before passwords: whoever types the name could claim
    // it, so only one whose questionnaire never ended may, by choosing a
    // password now.
    if (account.finished) {
      io.Write("\n\x01" + Text(TextId::kNoPasswordAskSysop) + "\x07\n");
      return LetGo(result.name + From(rules) +
                   " is registered but has no password; not logged on");
    }
    io.Write("\n\x07" + Text(TextId::kChooseFirstPassword, {result.name}) +
             "\n");
    if (!ChoosePassword(io, result.password_hash, result.reason))
      return LetGo(result.reason);
    log("password chosen for " + result.name + From(rules));
    return result;
  }
  if (const int64_t until = LockedUntil(users, result.name, rules, log);
      until != 0) {
    io.Write("\n\x01" + Text(TextId::kNameLockedOut) + "\x07\n");
    return LetGo(result.name + From(rules) +
                 " not logged on: locked after wrong passwords for another " +
                 std::to_string((until - Now(rules) + 59) / 60) +
                 " minute(s) (PasswordTries, LockoutMinutes)");
  }
  int wrong = 0;
  bool locked = false;
  if (!CheckPassword(io, users, result.name, account.password_hash, rules, log,
                     wrong, locked)) {
    if (locked) {
      io.Write("\n\x01" + Text(TextId::kPasswordsLockedOut) + "\x07\n");
      return LetGo(result.name + From(rules) + " locked out for " +
                   std::to_string(rules.lockout_minutes) + " minute(s) after " +
                   std::to_string(rules.password_tries) +
                   " wrong passwords (PasswordTries)");
    }
    io.Write("\n\x01" + Text(TextId::kThreeWrongPasswords) + "\x07\n");
    return LetGo(std::to_string(wrong) + " wrong passwords for " + result.name +
                 From(rules) + "; caller let go");
  }
  log(result.name + " logged on" + From(rules) +
      (wrong == 0 ? ""
                  : " after " + std::to_string(wrong) + " wrong password" +
                        (wrong == 1 ? "" : "s")));
  return TellOutcome(io, record, account, rules, std::move(result));
}

}  // namespace

std::string TidyName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if (c == ' ' || c == '\t') {
      if (!name.empty() && name.back() != ' ') name += ' ';
    } else {
      name += c;
    }
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

namespace {

// Why `name` is refused, as a text of the caller's language or English.
std::string Refused(
    const std::string& name, std::string_view sysop_name,
    std::string (*text)(TextId, std::initializer_list<std::string_view>)) {
  if (name.empty()) return text(TextId::kNameEmpty, {});
  if (!Printable(name)) return text(TextId::kNamePrintable, {});
  if (name.size() > static_cast<size_t>(kNameMax))
    return text(TextId::kNameTooLong, {std::to_string(kNameMax)});
  const std::string sysop = TidyName(sysop_name);
  // Not "taken": nobody has it, and nobody may.
  for (std::string_view reserved : kReserved) {
    if (SameName(name, reserved)) return text(TextId::kNameNotAvailable, {});
  }
  if (!sysop.empty() && SameName(name, sysop))
    return text(TextId::kNameNotAvailable, {});
  return "";
}

}  // namespace

std::string RefusedName(const std::string& name, std::string_view sysop_name) {
  return Refused(name, sysop_name, EnglishText);
}

bool ChoosePassword(CallerIo& io, std::string& hash, std::string& reason) {
  for (int attempt = 1; attempt <= kLogonTries; ++attempt) {
    io.Write("\n\x07" +
             Text(TextId::kChoosePassword, {std::to_string(kPasswordMin)}) +
             "\x06");
    std::string first = io.ReadSecret(kPasswordMax);
    if (first.size() < static_cast<size_t>(kPasswordMin)) {
      Forget(first);
      io.Write("\x01" +
               Text(TextId::kPasswordTooShort, {std::to_string(kPasswordMin)}) +
               "\x07\n");
      continue;
    }
    io.Write("\x07" + Text(TextId::kPasswordAgain) + "\x06");
    std::string second = io.ReadSecret(kPasswordMax);
    const bool same = first == second;
    Forget(second);
    if (!same) {
      Forget(first);
      io.Write("\x01" + Text(TextId::kPasswordsDiffer) + "\x07\n");
      continue;
    }
    std::string error;
    const bool hashed = HashPassword(first, hash, error);
    Forget(first);
    if (!hashed) {
      io.Write("\n\x01" + Text(TextId::kCannotTakeNewCallers) + "\x07\n");
      reason = "logon stopped: " + error;
      return false;
    }
    return true;
  }
  io.Write("\n\x01" + Text(TextId::kNoPasswordSet) + "\x07\n");
  reason = "logon ended: no password chosen in " + std::to_string(kLogonTries) +
           " tries";
  return false;
}

std::string ChooseLanguage(CallerIo& io,
                           const std::vector<std::string>& languages,
                           const std::string& board_language) {
  io.Write("\n\x07" + Text(TextId::kWhichLanguage) + "\n\n\x06  1\x07  " +
           board_language + "\n");
  for (size_t i = 0; i < languages.size(); ++i) {
    // Appended, not "literal" + …: g++ 12 warns falsely (-Wrestrict) at -O3.
    std::string line(1, '\x06');
    line += i + 2 < 10 ? "  " : " ";
    line += std::to_string(i + 2);
    line += "\x07  ";
    line += languages[i];
    line += '\n';
    io.Write(line);
  }
  const int count = static_cast<int>(languages.size()) + 1;
  for (int attempt = 1; attempt <= kLogonTries; ++attempt) {
    io.Write("\n\x07" + Text(TextId::kLanguageChoice, {std::to_string(count)}) +
             "\x06");
    const std::string typed = io.ReadField(count < 10    ? 1
                                           : count < 100 ? 2
                                                         : 3,
                                           kModeDigits);
    if (typed.empty()) return "";
    const std::optional<long long> n = platform::ParseNumber(typed, 1, count);
    if (n == 1) return "";
    if (n) return languages[static_cast<size_t>(*n - 2)];
    io.Write("\x01" + Text(TextId::kLanguageNumber, {std::to_string(count)}) +
             "\x07\n");
  }
  return "";
}

LogonResult Logon(CallerIo& io, UserBase& users, const LogonRules& rules,
                  const LogLine& log) {
  io.Write("\x0C\x03" + Text(TextId::kLogonTitle) + "\x07\n\n" +
           Text(TextId::kLogonIntro) + "\n");
  for (int attempt = 1; attempt <= kLogonTries; ++attempt) {
    io.Write("\n\x07" + Text(TextId::kYourName) + "\x06");
    // One more than a record holds, so that a name too long is refused, not
    // cut.
    const std::string name = TidyName(io.ReadField(kNameMax + 1, kModeAny));
    if (name.empty()) {  // Enter alone: no try used up
      --attempt;
      continue;
    }
    if (const std::string refused = RefusedName(name, rules.sysop_name);
        !refused.empty()) {
      io.Write("\x01" + Refused(name, rules.sysop_name, Text) + "\x07\n");
      log("name " + name + From(rules) + " refused: " + refused);
      continue;
    }
    if (rules.name_typed) rules.name_typed(name);
    host::UserRecord record;
    CallerAccount account;
    std::string error;
    if (users.FindAccount(name, record, account, error)) {
      // From here on the caller reads the board in their own language.
      if (rules.language_known) rules.language_known(record.Language());
      return Returning(io, users, record, account, rules, log);
    }
    if (!error.empty()) {
      io.Write("\n\x01" + Text(TextId::kCannotTakeCallers) + "\x07\n");
      return LetGo("logon stopped: " + error);
    }
    if (rules.denied != nullptr) {
      if (const std::string* pattern = rules.denied->Match(name)) {
        io.Write("\x01" + Text(TextId::kNameDenied) + "\x07\n");
        log("name " + name + From(rules) + " turned away by the pattern " +
            *pattern + " (DenyNames)");
        continue;
      }
    }
    // A typo must not make a second account: the caller says so first,
    // and a No costs no try.
    io.Write("\n\x07" + Text(TextId::kSignUpAsk, {name}));
    if (!io.AskYesNo(false)) {
      log("name " + name + From(rules) + ": sign-up declined");
      --attempt;
      continue;
    }
    if (rules.new_callers_per_hour > 0 && !rules.address.empty()) {
      const int64_t now = Now(rules);
      int made = 0;
      if (!users.CountNewCallers(rules.address, now - 3600, made, error)) {
        io.Write("\n\x01" + Text(TextId::kCannotTakeCallers) + "\x07\n");
        return LetGo("logon stopped: " + error);
      }
      if (made >= rules.new_callers_per_hour) {
        io.Write("\n\x01" + Text(TextId::kTooManyNewCallers) + "\x07\n");
        return LetGo("new caller " + name + From(rules) +
                     " turned away: " + std::to_string(made) +
                     " new callers from there in the last hour "
                     "(NewCallersPerHour " +
                     std::to_string(rules.new_callers_per_hour) + ")");
      }
    }
    io.Write("\n\x07" + Text(TextId::kWelcomeNew, {name}) + "\n");
    LogonResult result;
    result.kind = LogonResult::Kind::kNewCaller;
    result.name = name;
    if (!ChoosePassword(io, result.password_hash, result.reason))
      return LetGo(result.reason);
    return result;
  }
  io.Write("\n\x01" + Text(TextId::kNoNameAccepted) + "\x07\n");
  return LetGo("logon refused after " + std::to_string(kLogonTries) + " names");
}

}  // namespace nuvarion::board
