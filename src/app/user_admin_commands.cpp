// `nuvarion user list`, `user set` and `user delete`: the sysop's view of
// the callers and the changes the sysop makes to one of them.
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/on_line_check.h"
#include "app/subcommands.h"
#include "app/user_fields.h"
#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/common/year_bytes.h"
#include "board/config/board_config.h"
#include "board/nodes/node_lock.h"
#include "board/session/logon_outcome.h"
#include "board/session/system_log.h"
#include "board/users/password.h"
#include "board/users/reset_code.h"
#include "board/users/user_base.h"
#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/time_format.h"
#include "sysop/answers_export.h"
#include "sysop/problems.h"

namespace nuvarion::app {
namespace {

using host::UserRecord;

constexpr size_t kNameColumn = 35;  // a record's name holds 35 characters

enum class ListFormat { kText, kCsv, kJson, kJsonLines };

// The board's local time, as the log and `who` show it.
std::string LocalTime(int64_t seconds) {
  if (seconds <= 0) return "";
  return platform::FormatLocalTime(static_cast<std::time_t>(seconds),
                                   "%Y-%m-%d %H:%M:%S");
}

// The first second of the board's local day.
int64_t StartOfDay(const std::chrono::year_month_day& day) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(day.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
  tm.tm_isdst = -1;
  return static_cast<int64_t>(platform::CurrentEnv().FromLocalTime(tm));
}

// Characters as a terminal shows them: UTF-8 continuation bytes take no room.
size_t Shown(const std::string& utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string ListRow(const board::ListedCaller& c, ListFormat format,
                    bool first) {
  const std::string when = LocalTime(c.first_call);
  const std::string level = std::to_string(c.record.Level());
  switch (format) {
    case ListFormat::kText: {
      std::string name = board::SysopText(c.record.Name());
      name.append(kNameColumn > Shown(name) ? kNameColumn - Shown(name) : 0,
                  ' ');
      char line[160];
      std::snprintf(line, sizeof line, "  %5s  %-19s  %s\n", level.c_str(),
                    when.empty() ? "unknown" : when.c_str(),
                    c.finished ? "yes" : "no");
      return name + line;
    }
    case ListFormat::kCsv:
      return sysop::CsvCell(board::Cp437ToUtf8(c.record.Name())) + "," + level +
             "," + when + "," + (c.finished ? "yes" : "no") + "\r\n";
    case ListFormat::kJson:
    case ListFormat::kJsonLines: {
      const std::string object =
          "{\"name\":" +
          sysop::JsonString(board::Cp437ToUtf8(c.record.Name())) +
          ",\"level\":" + level + ",\"first_call\":" +
          (when.empty() ? "null" : sysop::JsonString(when)) +
          ",\"finished\":" + (c.finished ? "true" : "false") + "}";
      if (format == ListFormat::kJsonLines) return object + "\n";
      return (first ? "\n" : ",\n") + object;
    }
  }
  return "";
}

std::string ListHeader(ListFormat format) {
  switch (format) {
    case ListFormat::kText: {
      std::string name = "Name";
      name.append(kNameColumn - name.size(), ' ');
      return name + "  Level  First call           Finished\n";
    }
    case ListFormat::kCsv:
      return "name,level,first_call,finished\r\n";
    case ListFormat::kJson:
      return "[";
    case ListFormat::kJsonLines:
      return "";
  }
  return "";
}

bool Write(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

bool LoadBoard(const CommandSyntax& syntax, const Arguments& args,
               board::BoardConfig& config) {
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return false;
  return LoadBoardFor(syntax.name, *board_dir, config);
}

int ChangeFailed(const CommandSyntax& syntax, board::ChangeOutcome outcome,
                 const std::string& typed, const std::string& reason) {
  if (outcome == board::ChangeOutcome::kNoSuchUser) {
    std::fprintf(stderr, "nuvarion %s: no user named %s\n", syntax.name,
                 Escaped(typed).c_str());
  } else {
    std::fprintf(stderr, "nuvarion %s: %s\n", syntax.name,
                 board::SysopText(reason).c_str());
  }
  return 1;
}

// The change, in code page 437 like every text the log takes; shown to the
// sysop and written to the log alike.
void Report(const board::BoardConfig& config, const std::string& cp437) {
  std::printf("%s\n", board::SysopText(cp437).c_str());
  board::SystemLog(config.log_path, 0, config.dir).Write("sysop: " + cp437);
}

void ToStandardError(const std::string& note) {
  std::fprintf(stderr, "nuvarion user: %s\n", note.c_str());
}

int UserList(int argc, char** argv) {
  const CommandSyntax& syntax = kUserListCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  int64_t since = 0;
  if (const std::string* v = args.Value("since")) {
    const auto day = board::ParseDate(*v);
    if (!day) return BadValue(syntax, "since", *v);
    since = StartOfDay(*day);
  }
  ListFormat format = ListFormat::kText;
  if (const std::string* v = args.Value("format")) {
    if (*v == "csv") {
      format = ListFormat::kCsv;
    } else if (*v == "json") {
      format = ListFormat::kJson;
    } else if (*v == "jsonl") {
      format = ListFormat::kJsonLines;
    } else if (*v != "text") {
      return BadValue(syntax, "format", *v);
    }
  }
  board::BoardConfig config;
  if (!LoadBoard(syntax, args, config)) return 2;
  board::UserBase users(config.dir, ToStandardError);
  bool first = true;
  bool written = true;
  std::string error;
  // Reading only: a board on a read-only mount is listed all the same.
  const bool read = users.OpenForReading(error) &&
                    users.List(
                        since,
                        [&](const board::ListedCaller& caller) {
                          if (first) written = Write(ListHeader(format));
                          written =
                              written && Write(ListRow(caller, format, first));
                          first = false;
                          return written;
                        },
                        error);
  if (first && read) {
    if (format == ListFormat::kText) {
      written = Write(since != 0 ? "No caller's first call is on or after " +
                                       *args.Value("since") + ".\n"
                                 : std::string("No callers.\n"));
    } else {
      written = Write(ListHeader(format));
    }
  }
  // A base that could not be opened wrote nothing, not even the "[".
  if (format == ListFormat::kJson && written && (read || !first))
    written = Write(first ? "]\n" : "\n]\n");
  if (!read)
    std::fprintf(stderr, "nuvarion %s: %s\n", syntax.name, error.c_str());
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nuvarion %s: cannot write the output\n", syntax.name);
    return 1;
  }
  return read ? 0 : 1;
}

// Clears the password and prints a one-time code, the only place it is
// ever shown: the log names the reset, never the code.
int ResetPassword(const CommandSyntax& syntax, const board::BoardConfig& config,
                  board::UserBase& users, const std::string& typed) {
  UserRecord record;
  std::string error;
  if (!users.Find(TypedName(typed), record, error)) {
    if (!error.empty())
      return ChangeFailed(syntax, board::ChangeOutcome::kFailed, typed, error);
    return ChangeFailed(syntax, board::ChangeOutcome::kNoSuchUser, typed, "");
  }
  if (const std::string on_line = OnLineCheck(config, record); !on_line.empty())
    return ChangeFailed(syntax, board::ChangeOutcome::kRefused, typed, on_line);
  std::string code, hash;
  if (!board::MakeResetCode(code, hash, error)) {
    std::fprintf(stderr, "nuvarion %s: %s\n", syntax.name, error.c_str());
    return 1;
  }
  const int64_t expires =
      static_cast<int64_t>(platform::CurrentEnv().NowSeconds()) +
      board::kResetCodeSeconds;
  if (!users.SetResetCode(record.Name(), hash, expires, error)) {
    board::Forget(code);
    std::fprintf(stderr, "nuvarion %s: %s\n", syntax.name, error.c_str());
    return 1;
  }
  board::SystemLog(config.log_path, 0, config.dir)
      .Write("sysop: password of " + record.Name() +
             " reset; a one-time code valid until " +
             board::BoardTimeText(expires) + " was handed out");
  std::printf(
      "The password of %s is reset. The caller types this one-time code at "
      "the next logon (until %s), then chooses a new password:\n%s\n",
      board::SysopText(record.Name()).c_str(),
      board::BoardTimeText(expires).c_str(), code.c_str());
  board::Forget(code);
  return 0;
}

int UserSet(int argc, char** argv) {
  const CommandSyntax& syntax = kUserSetCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {"NAME"})) return *status;
  std::optional<int16_t> level;
  if (const std::string* v = args.Value("level")) {
    const auto n = NumberIn(*v, 0, 32767);
    if (!n) return BadValue(syntax, "level", *v);
    level = static_cast<int16_t>(*n);
  }
  std::optional<host::DateRecord> expires;
  if (const std::string* v = args.Value("expires")) {
    if (*v == "none") {
      expires = host::DateRecord{};
      expires->day = expires->month = expires->year = 0;
    } else {
      const auto day = board::ParseDate(*v);
      if (day) expires = board::RecordOfDay(*day);
      if (!expires) return BadValue(syntax, "expires", *v);
    }
  }
  const bool reset_password = args.Has("reset-password");
  if (!level && !expires && !reset_password)
    return UsageError(
        syntax, "--level N, --expires DATE or --reset-password is required");
  board::BoardConfig config;
  if (!LoadBoard(syntax, args, config)) return 2;
  board::UserBase users(config.dir, ToStandardError);
  const std::string& typed = args.operands()[0];
  if (reset_password) {
    if (level || expires)
      return UsageError(syntax,
                        "--reset-password takes no --level or --expires");
    return ResetPassword(syntax, config, users, typed);
  }
  UserRecord before;
  std::string reason;
  const auto outcome = users.Change(
      TypedName(typed),
      [&](const UserRecord& r) { return OnLineCheck(config, r); },
      [&](UserRecord& r) {
        if (level) r.SetLevel(*level);
        if (expires) {
          r.SetByte(UserRecord::kExpDayOffset, expires->day);
          r.SetByte(UserRecord::kExpMonthOffset, expires->month);
          r.SetByte(UserRecord::kExpYearOffset, expires->year);
          board::MarkTwoDigitYears(r);
        }
      },
      before, reason);
  if (outcome != board::ChangeOutcome::kDone)
    return ChangeFailed(syntax, outcome, typed, reason);
  std::string change = before.Name() + ":";
  if (level) {
    change += " level " + std::to_string(*level) + " (was " +
              std::to_string(before.Level()) + ")";
  }
  if (expires) {
    UserRecord after;
    after.SetByte(UserRecord::kExpDayOffset, expires->day);
    after.SetByte(UserRecord::kExpMonthOffset, expires->month);
    after.SetByte(UserRecord::kExpYearOffset, expires->year);
    auto expiry = [](const UserRecord& r) {
      const std::string text = ExpiryText(r);
      return text == "no expiry" ? std::string("none") : text;
    };
    change += std::string(level ? "," : "") + " expiry " + expiry(after) +
              " (was " + expiry(before) + ")";
  }
  Report(config, change);
  return 0;
}

int UserDelete(int argc, char** argv) {
  const CommandSyntax& syntax = kUserDeleteCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {"NAME"})) return *status;
  board::BoardConfig config;
  if (!LoadBoard(syntax, args, config)) return 2;
  board::UserBase users(config.dir, ToStandardError);
  const std::string& typed = args.operands()[0];
  UserRecord removed;
  std::string reason;
  const auto outcome = users.Remove(
      TypedName(typed),
      [&](const UserRecord& r) { return OnLineCheck(config, r); }, removed,
      reason);
  if (outcome != board::ChangeOutcome::kDone)
    return ChangeFailed(syntax, outcome, typed, reason);
  const std::string first =
      LocalTime(removed.Long(UserRecord::kFirstCallOffset));
  Report(config, removed.Name() + " deleted from the user base (level " +
                     std::to_string(removed.Level()) + ", first call " +
                     (first.empty() ? "unknown" : first) + ")");
  return 0;
}

}  // namespace

const CommandSyntax kUserListCommand{
    "user list",
    "--board DIR [--since YYYY-MM-DD] [--format text|csv|json|jsonl]",
    "Lists the callers in the order of their first call: name, level, first "
    "call and "
    "whether they finished the questionnaire.",
    {kBoardOption,
     {"since", 0, "YYYY-MM-DD", board::kDateWanted,
      "only the callers whose first call was on that day or later"},
     {"format", 0, "text|csv|json|jsonl", "text, csv, json or jsonl",
      "a table (the default), CSV with a header line, one JSON array, or JSON "
      "Lines"}}};
const CommandSyntax kUserSetCommand{
    "user set",
    "--board DIR [--level N] [--expires YYYY-MM-DD|none] [--reset-password] "
    "NAME",
    "Sets the caller's security level and expiry date, or resets the "
    "password and prints a one-time code for the caller's next logon.",
    {kBoardOption,
     {"level", 0, "N", "a security level from 0 to 32767",
      "the new security level"},
     {"expires", 0, "YYYY-MM-DD|none",
      "a date as YYYY-MM-DD from 1980-01-01 to 2079-12-31, or none",
      "the day the level expires, or none for no expiry"},
     {"reset-password", 0, nullptr, nullptr,
      "clear the password; the code printed (valid 7 days) lets the caller "
      "choose a new one"}}};
const CommandSyntax kUserDeleteCommand{"user delete",
                                       "--board DIR NAME",
                                       "Removes the caller from the user base.",
                                       {kBoardOption}};

int UserListCommand(int argc, char** argv) { return UserList(argc, argv); }
int UserSetCommand(int argc, char** argv) { return UserSet(argc, argv); }
int UserDeleteCommand(int argc, char** argv) { return UserDelete(argc, argv); }

// A session writes back at its end the fields it changed in the record it
// read at logon: a field the sysop set meanwhile that the session sets too
// (the level a finished questionnaire gives) would be undone. So the record
// of a caller on line, or of the name a caller is logging on with, is not
// changed. The nodes are looked at while the user base's write lock is
// held, right before the change is written.
std::string OnLineCheck(const board::BoardConfig& config,
                        const UserRecord& record) {
  const std::string folded = board::FoldName(record.Name());
  for (int node = 1; node <= config.nodes; ++node) {
    std::string name, typed;
    long long since = 0;
    if (board::NodeLock::Describe(config.dir, node, name, since, &typed) &&
        (board::FoldName(name) == folded || board::FoldName(typed) == folded)) {
      return record.Name() + " is on line now on node " + std::to_string(node) +
             "; change the record once the call has ended";
    }
  }
  return "";
}

}  // namespace nuvarion::app
