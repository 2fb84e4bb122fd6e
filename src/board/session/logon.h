// The caller's logon (`nuvarion run --logon`): the name, then the password.
// A name that is not in the user base is a new caller's: they choose a
// password (typed twice, never shown) and the board makes their record. A
// name that is there belongs to a returning caller, who must give its
// password; three wrong ones end the session. Wrong passwords are counted
// in the user base per name and per address, across calls: each one makes
// the pause before the next try longer, and PasswordTries of them in a row
// close logons as that name, and from that address, for LockoutMinutes. So
// nobody steps into another caller's record by typing that caller's name.
//
// Only the password's yescrypt hash (password.h) leaves this code; the
// password itself is never written to the log, the record or anywhere else.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/terminal/caller_io.h"
#include "board/users/name_patterns.h"
#include "board/users/user_base.h"
#include "host/records.h"

namespace nuvarion::board {

inline constexpr int kLogonTries = 3;

// The typed name without blanks at either end and with runs of blanks
// inside made one: "  Ann   Lee " and "Ann Lee" are the same name.
std::string TidyName(std::string_view typed);

// Why `name` (tidied, code page 437) can be nobody's name: "" when it can.
// Empty, a control character, longer than the record's 35 characters, "All",
// "Sysop", or the sysop's own name (not available even when the sysop has
// no record).
std::string RefusedName(const std::string& name, std::string_view sysop_name);

// What the board decides about new callers at logon.
struct LogonRules {
  std::string sysop_name;
  const NamePatterns* denied = nullptr;  // names new callers may not take
  int new_callers_per_hour = 3;          // per address; 0: no limit
  std::string address;                   // the caller's; "" unknown (no limit)
  // A record `nuvarion door` made (kDoorCallerMark) may be claimed by
  // choosing a password, as one of a board without passwords may.
  bool door_callers_log_on = false;
  std::chrono::milliseconds wrong_password_pause{2000};  // times the count
  // Wrong passwords in a row, per name and per address, that close logons
  // as that name or from that address for `lockout_minutes` (0: never).
  int password_tries = 5;
  int lockout_minutes = 15;
  std::function<int64_t()> now;  // seconds since 1970; the Env's clock if unset
  // Told each name the caller types, before the record of that name is
  // read: so the sysop's tools see who is logging on as whom.
  std::function<void(const std::string&)> name_typed;
  // The welcome message a registered caller was sent (code page 437, '\n'
  // line ends, no control bytes), shown when they log on; "" for none.
  std::function<std::string(const host::UserRecord&)> welcome;
  // Told a returning caller's language (the record's, code page 437; "" the
  // board's own) as soon as the name is known, before anything more is
  // shown to them.
  std::function<void(const std::string&)> language_known;
};

struct LogonResult {
  enum class Kind {
    kNewCaller,        // `name` is free: make the record with `password_hash`
    kReturningCaller,  // `name` is in the base, the password was right
    kLetGo,            // the session ends; `reason` is its log line
  };
  Kind kind = Kind::kLetGo;
  std::string name;
  // kNewCaller: the hash of the chosen password. kReturningCaller: set when
  // the stored row had no hash and the caller chose one now (a record of a
  // board version without passwords), to be stored.
  std::string password_hash;
  host::UserRecord record;  // kReturningCaller: the caller's record
  std::string reason;
  // `password_hash` was chosen after the sysop's reset: it replaces the
  // one-time code.
  bool after_reset = false;
  // The caller was told just now that the application was approved.
  bool approval_told = false;
};

using LogLine = std::function<void(const std::string&)>;

// The whole logon dialogue. Lines for the log that do not end the session
// (refused names, wrong passwords that are followed by a right one) go to
// `log`; the one that ends it is the result's `reason`. Throws CallerGone.
LogonResult Logon(CallerIo& io, UserBase& users, const LogonRules& rules,
                  const LogLine& log);

// Asks a new caller to choose a password, typed twice. True with its hash;
// false with the reason for the log after kLogonTries failed tries, or when
// no hash can be made. Throws CallerGone.
bool ChoosePassword(CallerIo& io, std::string& hash, std::string& reason);

// The language picked from a numbered list: 1 is the board's own language
// (""), shown as `board_language`; 2 and on are `languages` in order. Enter
// takes 1. Throws CallerGone.
std::string ChooseLanguage(CallerIo& io,
                           const std::vector<std::string>& languages,
                           const std::string& board_language);

}  // namespace nuvarion::board
