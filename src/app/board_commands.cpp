// `nuvarion user` and `nuvarion demo`.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/demo_closing.h"
#include "app/on_line_check.h"
#include "app/subcommands.h"
#include "app/user_fields.h"
#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/common/progress_line.h"
#include "board/common/text_for_sysop.h"
#include "board/common/text_from_sysop.h"
#include "board/config/board_config.h"
#include "board/demo/demo_board.h"
#include "board/session/logon_outcome.h"
#include "board/session/system_log.h"
#include "board/users/user_base.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/temp_folder.h"
#include "session/run_session.h"

namespace nuvarion::app {
namespace {

using host::UserRecord;

void ShowUser(const UserRecord& u) {
  auto text = [&](const char* label, size_t off, size_t width) {
    std::printf("%-16s %s\n", label,
                board::SysopText(u.Text(off, width)).c_str());
  };
  text("Name", UserRecord::kNameOffset, UserRecord::kNameWidth);
  std::printf("%-16s %d\n", "Level", u.Level());
  text("Language", UserRecord::kLanguageOffset, UserRecord::kLanguageWidth);
  text("Address 1", UserRecord::kAddress1Offset, UserRecord::kAddress1Width);
  text("Address 2", UserRecord::kAddress2Offset, UserRecord::kAddress2Width);
  text("Address 3", UserRecord::kAddress3Offset, UserRecord::kAddress3Width);
  text("City", UserRecord::kCityOffset, UserRecord::kCityWidth);
  text("State", UserRecord::kStateOffset, UserRecord::kStateWidth);
  text("Country", UserRecord::kCountryOffset, UserRecord::kCountryWidth);
  text("Company", UserRecord::kCompanyOffset, UserRecord::kCompanyWidth);
  text("Comment", UserRecord::kCommentOffset, UserRecord::kCommentWidth);
  text("Voice phone", UserRecord::kVoicePhoneOffset, UserRecord::kPhoneWidth);
  text("Data phone", UserRecord::kDataPhoneOffset, UserRecord::kPhoneWidth);
  text("Fax", UserRecord::kFaxPhoneOffset, UserRecord::kPhoneWidth);
  std::printf("%-16s %u\n", "Date format",
              u.Byte(UserRecord::kDateFormatOffset));
  std::printf("%-16s %s\n", "Expires", ExpiryText(u).c_str());
  std::printf("%-16s %d\n", "Expiry level", u.ExpLevel());
  std::printf("%-16s %u\n", "Calls", u.Long(UserRecord::kCallsOffset));
}

// The board's own columns: calls, where from, the questionnaire and the
// application, the password (whether one is set, never the hash).
void ShowAccount(const board::CallerAccount& a) {
  auto when = [](int64_t seconds) {
    return seconds > 0 ? board::BoardTimeText(seconds) : std::string("unknown");
  };
  std::printf("%-16s %s\n", "First call", when(a.first_call).c_str());
  std::printf("%-16s %s\n", "Last call", when(a.last_call).c_str());
  std::printf("%-16s %s\n", "Address",
              a.remote_address.empty()
                  ? "unknown"
                  : board::EscapeControls(a.remote_address).c_str());
  std::printf("%-16s %s\n", "Finished", a.finished ? "yes" : "no");
  std::printf("%-16s %s\n", "Password",
              !a.password_hash.empty()     ? "set"
              : !a.reset_code_hash.empty() ? "reset (a one-time code waits)"
                                           : "none");
  const board::ApplicationInfo& app = a.application;
  std::string state = board::ApplicationStateName(app.state);
  switch (app.state) {
    case board::ApplicationState::kNone:
      state = "none";
      break;
    case board::ApplicationState::kIncomplete:
      state += " since " + when(app.started);
      break;
    case board::ApplicationState::kPending:
      state += " since " + when(app.finished);
      break;
    case board::ApplicationState::kApproved:
    case board::ApplicationState::kDenied:
      // Appends, not a chain of +: g++ 12 warns falsely of the chain at -O3.
      state += ' ';
      state += when(app.settled);
      state += " by ";
      state += board::SysopText(app.settled_by);
      if (!app.reason.empty()) {
        state += ": ";
        state += board::SysopText(app.reason);
      }
      break;
  }
  std::printf("%-16s %s\n", "Application", state.c_str());
  if (!app.address.empty() && app.address != a.remote_address)
    std::printf("%-16s %s\n", "Signed up from",
                board::EscapeControls(app.address).c_str());
}

// What the user base did on its first start, for the sysop at the terminal.
void ToStandardError(const std::string& note) {
  std::fprintf(stderr, "nuvarion user: %s\n", note.c_str());
}

// `user dump` and `user show`: the caller's record, found by name.
int UserRecordCommand(const CommandSyntax& syntax, int argc, char** argv,
                      bool dump) {
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {"NAME"})) return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  const std::string& typed = args.operands()[0];
  // 1024 raw bytes would only garble the sysop's terminal.
  if (dump && ::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "nuvarion user dump: standard output is a terminal; redirect "
                 "it to a file "
                 "or a pipe (nuvarion user show prints the record readably)\n");
    return 2;
  }
  board::BoardConfig config;
  if (!LoadBoardFor("user", *board_dir, config)) return 2;
  std::string error;
  board::UserBase users(config.dir, ToStandardError);
  UserRecord user;
  // Reading only: a board on a read-only mount is shown all the same.
  if (!users.OpenForReading(error) ||
      !users.Find(TypedName(typed), user, error)) {
    std::fprintf(stderr, "nuvarion user: %s\n",
                 error.empty() ? ("no user named " + Escaped(typed)).c_str()
                               : error.c_str());
    return 1;
  }
  if (dump) {
    std::fwrite(user.data(), 1, user.size(), stdout);
  } else {
    ShowUser(user);
    board::CallerAccount account;
    if (users.FindAccount(TypedName(typed), user, account, error))
      ShowAccount(account);
  }
  return 0;
}

int UserDump(int argc, char** argv) {
  return UserRecordCommand(kUserDumpCommand, argc, argv, true);
}
int UserShow(int argc, char** argv) {
  return UserRecordCommand(kUserShowCommand, argc, argv, false);
}

// `user import`: files of 1024-byte records into the user base, each file
// in one transaction. 1 when anything was left out: a refused name, a
// part-record at a file's end, a file that could not be read.
int UserImport(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kUserImportCommand, argc, argv, args))
    return *status;
  const std::string* board_dir =
      RequiredValue(kUserImportCommand, args, "board");
  if (board_dir == nullptr) return 2;
  if (args.operands().empty())
    return UsageError(kUserImportCommand, "FILE is missing");
  board::BoardConfig config;
  if (!LoadBoardFor("user import", *board_dir, config)) return 2;
  std::string error;
  board::UserBase users(config.dir, ToStandardError);
  if (!users.Open(error)) {
    std::fprintf(stderr, "nuvarion user import: %s\n", error.c_str());
    return 2;
  }
  const bool replace = args.Has("replace");
  // One line a file in the log: records that changed hands are the sysop's
  // doing, and the log is where a sysop looks for who did what.
  board::SystemLog log(config.log_path, 0);
  int status = 0;
  for (const std::string& file : args.operands()) {
    board::ImportReport report;
    const std::string logged =
        "sysop: user import of " + TypedName(file) + ": ";
    platform::FileInfo info;
    const uint64_t records =
        platform::CurrentEnv().Stat(file, info) == 0 && info.size > 0
            ? static_cast<uint64_t>(info.size) / host::UserRecord::kSize
            : 0;
    bool imported;
    {
      board::ProgressLine progress("records of " + Escaped(file), records);
      // A caller on line would save their record over the file's at the
      // end of the call: such a record waits for the call to end.
      imported = users.Import(
          file, replace, report, error,
          [&config](const host::UserRecord& there) {
            return OnLineCheck(config, there);
          },
          [&progress](size_t done) { progress.Show(done); });
    }
    if (!imported) {
      std::fprintf(stderr, "nuvarion user import: %s; nothing of %s imported\n",
                   Escaped(error).c_str(), Escaped(file).c_str());
      log.Write(logged + "nothing imported: " + TypedName(error));
      status = 1;
      continue;
    }
    log.Write(logged + std::to_string(report.added) + " added, " +
              std::to_string(report.replaced) + " replaced, " +
              std::to_string(report.refused.size()) + " refused" +
              (report.same > 0
                   ? ", " + std::to_string(report.same) + " there already"
                   : "") +
              (report.fragment > 0
                   ? ", a part-record of " + std::to_string(report.fragment) +
                         " bytes left out"
                   : ""));
    std::printf("%s: %zu imported", Escaped(file).c_str(),
                report.added + report.replaced);
    if (report.replaced > 0)
      std::printf(" (%zu replacing a record)", report.replaced);
    if (report.same > 0) std::printf(", %zu there already", report.same);
    std::printf("\n");
    for (const std::string& refused : report.refused) {
      std::fprintf(stderr, "nuvarion user import: %s: %s; not imported%s\n",
                   Escaped(file).c_str(),
                   Escaped(board::Cp437ToUtf8(refused)).c_str(),
                   refused.find("already") != std::string::npos
                       ? " (--replace takes the file's record)"
                       : "");
      status = 1;
    }
    if (report.fragment > 0) {
      std::fprintf(
          stderr,
          "nuvarion user import: %s ends in a part-record of %zu bytes "
          "(not a whole 1024); not imported\n",
          Escaped(file).c_str(), report.fragment);
      status = 1;
    }
  }
  return status;
}

}  // namespace

std::string ExpiryText(const UserRecord& u) {
  host::DateRecord expires;
  expires.day = u.Byte(UserRecord::kExpDayOffset);
  expires.month = u.Byte(UserRecord::kExpMonthOffset);
  expires.year = u.Byte(UserRecord::kExpYearOffset);
  if (expires.day == 0 && expires.month == 0 && expires.year == 0)
    return "no expiry";
  if (const auto day = board::DayOfRecord(expires); day.ok())
    return board::FormatDate(day);
  // A date no calendar has: show the bytes, so the sysop sees what is stored.
  return "not a date (day " + std::to_string(expires.day) + ", month " +
         std::to_string(expires.month) + ", year byte " +
         std::to_string(expires.year) + ")";
}

std::string TypedName(const std::string& typed) {
  std::string name;
  if (board::Utf8ToCp437(typed, name)) return name;
  if (!board::IsUtf8Text(typed)) return typed;
  std::vector<board::UnmappedChar> unmapped;
  name.clear();
  board::Utf8ToCp437Stream().Convert(typed, name, &unmapped);
  return unmapped.empty() ? name : typed;
}

const CommandSyntax kUserImportCommand{
    "user import",
    "--board DIR [--replace] FILE...",
    "Adds the records of files of 1024-byte records (kept .usr files, an older "
    "users.dat) to the user base.",
    {kBoardOption,
     {"replace", 0, nullptr, nullptr,
      "take a file's record in place of the base's record of that name"}}};
const CommandSyntax kUserDumpCommand{
    "user dump",
    "--board DIR NAME",
    "Writes the caller's record, 1024 bytes, to standard output.",
    {kBoardOption}};
const CommandSyntax kUserShowCommand{
    "user show",
    "--board DIR NAME",
    "Shows the caller's record, field by field.",
    {kBoardOption}};
const CommandSyntax kDemoCommand{
    "demo",
    "[DIR]",
    "Lays out a demo board in DIR (or a new temporary directory) and runs the "
    "questionnaire there for \"Demo Caller\".",
    {}};

int UserCommand(int argc, char** argv) {
  return RunSubcommand("user", "The callers' records in the user base.",
                       {{&kUserDumpCommand, UserDump},
                        {&kUserShowCommand, UserShow},
                        {&kUserImportCommand, UserImport},
                        {&kUserListCommand, UserListCommand},
                        {&kUserSetCommand, UserSetCommand},
                        {&kUserDeleteCommand, UserDeleteCommand}},
                       argc, argv);
}

int DemoCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kDemoCommand, argc, argv, args))
    return *status;
  if (auto status = CheckOperands(kDemoCommand, args, {"DIR"}, 1))
    return *status;
  std::string dir;
  if (!args.operands().empty()) {
    dir = args.operands()[0];
  } else {
    platform::FileError failed;
    dir = platform::MakeTemporaryFolder("/tmp/nuvarion-demo-", failed);
    if (dir.empty()) {
      std::fprintf(stderr, "nuvarion demo: mkdtemp: %s\n",
                   std::strerror(failed.code));
      return 1;
    }
  }
  std::string error;
  if (!board::LayOutDemoBoard(dir, error)) {
    std::fprintf(stderr, "nuvarion demo: %s\n", error.c_str());
    return 1;
  }
  session::SessionOptions opt;
  opt.board_dir = dir;
  opt.user = "Demo Caller";
  // A terminal window speaks no ZMODEM: the offers are shown and logged,
  // and nothing is sent.
  opt.send_files = false;
  int rc = session::RunSession(opt, error);
  if (rc != 0) {
    std::fprintf(stderr, "nuvarion demo: %s\n", error.c_str());
    return rc;
  }
  // Name this very program in the hints, wherever it was started from.
  std::string prog;
  if (platform::CurrentEnv().ReadLink("/proc/self/exe", prog) != 0 ||
      prog.empty())
    prog = "nuvarion";
  // The demo board logs to system.log (board.ini as init writes it).
  std::string log;
  platform::FileError unread;
  platform::ReadWholeFile(dir + "/system.log", log, unread);
  const std::string text = DemoClosingText(prog, dir, log);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace nuvarion::app
