#include "session/session_steps.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "board/common/cp437.h"
#include "board/common/year_bytes.h"
#include "board/config/field_limits.h"
#include "board/session/answer_transcript.h"
#include "board/session/board_host.h"
#include "board/session/logon.h"
#include "board/session/session_end.h"
#include "board/session/system_log.h"
#include "board/terminal/open_caller_io.h"
#include "board/texts/caller_language.h"
#include "board/texts/caller_texts.h"
#include "board/users/name_patterns.h"
#include "board/users/password.h"
#include "host/host.h"
#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/time_format.h"
#include "run/run_module.h"
#include "session/application_steps.h"
#include "session/logon_languages.h"
#include "session/logon_welcome.h"

namespace nuvarion::session {
namespace {

// --language as a record holds it; "" (the board's own) when it cannot be
// stored, which FindOrMakeCaller refuses later with its reason.
std::string CallerLanguage(const SessionOptions& opt) {
  std::string language;
  return board::Utf8ToCp437(opt.language, language) ? language : "";
}

host::DateRecord Today() {
  const std::tm tm = platform::LocalTimeOf(platform::CurrentEnv().NowSeconds())
                         .value_or(std::tm{});
  host::DateRecord d;
  d.day = static_cast<uint8_t>(tm.tm_mday);
  d.month = static_cast<uint8_t>(tm.tm_mon + 1);
  d.year = host::DateRecord::YearByte(tm.tm_year + 1900);
  return d;
}

// Restores the working directory however the run ends.
class WorkingDirectory {
 public:
  WorkingDirectory() : saved_(platform::CurrentDirectory()) {}
  ~WorkingDirectory() {
    if (!saved_.empty() && platform::CurrentEnv().ChangeDir(saved_) != 0) {
      // Nothing sensible is left to do; the process is about to end.
    }
  }

 private:
  std::string saved_;
};

}  // namespace

bool OpenBoard(const SessionOptions& opt, OpenedBoard& board,
               std::string& error) {
  const std::string real = platform::RealPathOf(opt.board_dir);
  if (real.empty()) {
    error = "cannot open board directory " + opt.board_dir + ": " +
            std::strerror(errno);
    return false;
  }
  board.dir = real + "/";
  if (!board::AcceptBoardDir(board.dir, error)) return false;
  if (!board::LoadBoardConfig(board.dir, board.config, error)) return false;
  // Known from here, so that even a caller turned away as busy is told in
  // their language.
  board::UseCallerLanguage(board.config,
                           opt.language_given ? CallerLanguage(opt) : "");
  // Refused whole rather than cut in the record the questionnaire reads.
  if (const auto fit = board::ConfigFitProblems(board.config); !fit.empty()) {
    error = board.dir + "board.ini: " + fit.front().text;
    return false;
  }

  if (!board.node_lock.Acquire(board.dir, board.config.nodes, opt.node,
                               error)) {
    board.nodes_busy = true;
    for (int n = opt.node > 0 ? opt.node : 1;
         n <= (opt.node > 0 ? opt.node : board.config.nodes); ++n) {
      board.nodes_busy &= board::NodeLock::InUse(board.dir, n);
    }
    // A caller who meets a busy board is a caller the sysop would want to
    // know of (time for another node?); the session has no node of its own.
    if (board.nodes_busy)
      board::SystemLog(board.config.log_path, 0, board.dir)
          .Write("board: a call turned away, the board is busy: " + error);
    return false;
  }
  board.node = board.node_lock.node();

  board.work_dir = board.dir + "node" + std::to_string(board.node) + "/";
  platform::FileError made;
  if (!platform::MakeDirectory(board.work_dir, made)) {
    error = "cannot create " + board.work_dir + ": " + std::strerror(made.code);
    return false;
  }
  return true;
}

std::unique_ptr<board::CallerIo> OpenCallerLine(
    const SessionOptions& opt, const board::BoardConfig& config) {
  ::signal(SIGPIPE, SIG_IGN);
  board::CallerLine line;
  line.in_fd = opt.line_fd >= 0 ? opt.line_fd : STDIN_FILENO;
  line.out_fd = opt.line_fd >= 0 ? opt.line_fd : STDOUT_FILENO;
  line.person = opt.door;
  line.door = opt.door;
  line.plain = opt.plain;
  line.time_limit_seconds = opt.time_limit_seconds;
  line.raw = opt.raw;
  line.cp437 = opt.cp437;
  line.utf8 = opt.utf8;
  line.telnet = opt.telnet;
  line.idle_seconds = config.idle_seconds;
  return board::OpenCallerIo(line);
}

void TellCallerTurnedAway(const SessionOptions& opt, const std::string& line) {
  if (opt.raw || !(opt.telnet || opt.door || ::isatty(STDIN_FILENO))) return;
  board::BoardConfig no_limit;
  no_limit.idle_seconds = 0;
  // Told without finding out the caller's code page first (a caller about
  // to be let go has no reason to answer): UTF-8, as most terminals show
  // it, and plain ASCII in the board's English.
  SessionOptions told = opt;
  if (!told.cp437) told.utf8 = true;
  const std::unique_ptr<board::CallerIo> io = OpenCallerLine(told, no_limit);
  try {
    io->Write("\x01" + line + "\x07\n");
    io->Flush();
  } catch (const board::CallerGone&) {
    return;  // gone already: nobody to tell
  }
  // On a socket the line is closed gracefully: a close with the client's
  // telnet answers still unread would reset the connection, and the
  // client could lose the line before showing it.
  const int fd = opt.line_fd >= 0 ? opt.line_fd : STDOUT_FILENO;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
      ::shutdown(fd, SHUT_WR) != 0)
    return;
  const int in = opt.line_fd >= 0 ? opt.line_fd : STDIN_FILENO;
  char drain[512];
  for (int waited = 0; waited < 20; ++waited) {  // a second at most
    pollfd p{in, POLLIN, 0};
    if (platform::CurrentEnv().Poll(&p, 1, 50) < 0) return;
    if ((p.revents & POLLIN) && ::read(in, drain, sizeof drain) <= 0) return;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
  }
}

namespace {

// The --logon dialogue (logon.h) and, for a new caller, the language. kReady
// with the caller's name, whether the caller is new (and then the account's
// password hash and the language chosen) or returning (then `user` holds the
// record read at logon); kLetGo after logging why.
CallerOutcome LogOnCaller(const SessionOptions& opt, const OpenedBoard& board,
                          board::CallerIo& io, board::UserBase& users,
                          board::SystemLog& log, std::string& name,
                          std::string& language, bool& is_new,
                          board::CallerAccount& account, host::UserRecord& user,
                          std::string& error) {
  board::NamePatterns denied;
  board::LogonRules rules;
  rules.sysop_name = board.config.sysop_name;
  rules.new_callers_per_hour = board.config.new_callers_per_hour;
  rules.address = board.caller_address;
  rules.door_callers_log_on = board.config.door_callers_log_on;
  rules.password_tries = board.config.password_tries;
  rules.lockout_minutes = board.config.lockout_minutes;
  rules.name_typed = [&board](const std::string& typed) {
    board.node_lock.SetTypedName(typed);
  };
  if (opt.fast) rules.wrong_password_pause = std::chrono::milliseconds(0);
  rules.welcome = [&board](const host::UserRecord& caller) {
    return LastWelcome(board.config, board.work_dir, caller);
  };
  if (!board.config.deny_names.empty()) {
    std::string why;
    if (denied.Load(board.config.deny_names, why)) {
      rules.denied = &denied;
    } else {
      log.Write("board: DenyNames: " + why + "; no names are turned away");
    }
  }
  rules.language_known = [&board](const std::string& theirs) {
    board::UseCallerLanguage(board.config, theirs);
  };
  auto note = [&log](const std::string& line) { log.Write("board: " + line); };
  using Kind = board::LogonResult::Kind;
  board::LogonResult logon;
  try {
    logon = board::Logon(io, users, rules, note);
    if (logon.kind == Kind::kNewCaller && !opt.language_given) {
      const std::vector<std::string> languages = LogonLanguages(board.dir);
      if (!languages.empty()) {
        language = board::ChooseLanguage(io, languages, board.config.language);
        board::UseCallerLanguage(board.config, language);
      }
    }
  } catch (const board::CallerGone& gone) {
    log.Write("board: logon ended: " + gone.reason);
    return CallerOutcome::kLetGo;
  }
  if (logon.approval_told) NoteApprovalTold(logon.name, users, log);
  // A password chosen after the sysop's reset counts even when the caller
  // is let go next (an application that waits, a registered caller).
  if (logon.after_reset &&
      !users.ReplacePasswordAfterReset(logon.name, logon.password_hash, error))
    return CallerOutcome::kFailed;
  if (logon.kind == Kind::kLetGo) {
    try {
      io.Flush();
    } catch (const board::CallerGone&) {
    }
    log.Write("board: " + logon.reason);
    return CallerOutcome::kLetGo;
  }
  name = logon.name;
  is_new = logon.kind == Kind::kNewCaller;
  if (is_new) {
    account.password_hash = logon.password_hash;
    return CallerOutcome::kReady;
  }
  user = logon.record;
  // A record from before passwords, whose caller chose one just now.
  if (!logon.after_reset && !logon.password_hash.empty() &&
      !users.SetPasswordHash(name, logon.password_hash, error))
    return CallerOutcome::kFailed;
  return CallerOutcome::kReady;
}

}  // namespace

CallerOutcome FindOrMakeCaller(const SessionOptions& opt,
                               const OpenedBoard& board, board::CallerIo& io,
                               board::UserBase& users, board::SystemLog& log,
                               host::UserRecord& user, host::UserRecord& read,
                               std::string& error) {
  // Names arrive as UTF-8 from the command line; records hold code page 437.
  std::string user_name;
  if (!board::Utf8ToCp437(opt.user, user_name)) {
    error = "the name '" + opt.user +
            "' holds a control character or a character the board cannot store";
    return CallerOutcome::kFailed;
  }
  std::string language;
  if (opt.language_given && !board::Utf8ToCp437(opt.language, language)) {
    error = "the language '" + opt.language +
            "' holds a control character or a character the board cannot store";
    return CallerOutcome::kFailed;
  }
  board::CallerAccount account;
  account.remote_address = board.caller_address;
  if (opt.door) account.password_hash = board::kDoorCallerMark;
  bool found = false;
  if (opt.logon) {
    if (!opt.user.empty()) {
      error = "--logon asks the caller for a name; it takes no --user";
      return CallerOutcome::kFailed;
    }
    bool is_new = false;
    const CallerOutcome outcome =
        LogOnCaller(opt, board, io, users, log, user_name, language, is_new,
                    account, user, error);
    if (outcome != CallerOutcome::kReady) return outcome;
    found = !is_new;
  } else if (user_name.size() >= host::UserRecord::kNameWidth) {
    // Cut to the record's field, the name would find no record next time.
    error = "the name '" + opt.user + "' is longer than the " +
            std::to_string(host::UserRecord::kNameWidth - 1) +
            " characters a record holds";
    return CallerOutcome::kFailed;
  } else {
    found = users.Find(user_name, user, error);
    if (!found && !error.empty()) return CallerOutcome::kFailed;
  }

  board.node_lock.SetCaller(user_name);
  if (!found) {
    user = host::UserRecord();
    user.SetName(user_name);
    user.SetLevel(static_cast<int16_t>(opt.new_level));
    board::MarkTwoDigitYears(user);
    user.SetLong(host::UserRecord::kFirstCallOffset,
                 static_cast<uint32_t>(platform::CurrentEnv().NowSeconds()));
    user.SetLanguage(language);
    // The record is made now, under the user base's lock: a caller on
    // another node who chose the same new name meanwhile keeps it, and a
    // new caller at logon never steps into it.
    bool exists = false;
    // Counted again with the row made: the count at the name prompt lets
    // through every caller from one address who gets there at once.
    board::NewCallerLimit limit;
    if (opt.logon) {
      limit.per_hour = board.config.new_callers_per_hour;
      limit.since =
          static_cast<int64_t>(platform::CurrentEnv().NowSeconds()) - 3600;
    }
    if (!users.Create(user, exists, error, account, &limit)) {
      if (limit.reached) {
        try {
          io.Write(
              "\n\x01No more new callers from your address this hour. "
              "Please call again later.\x07\n");
          io.Flush();
        } catch (const board::CallerGone&) {
        }
        log.Write("board: new caller " + user_name + " from " +
                  account.remote_address +
                  " turned away: " + std::to_string(limit.made) +
                  " new callers from there in the last hour "
                  "(NewCallersPerHour " +
                  std::to_string(limit.per_hour) + ")");
        return CallerOutcome::kLetGo;
      }
      if (!exists) return CallerOutcome::kFailed;
      if (opt.logon) {
        try {
          io.Write("\x01" + board::Text(board::TextId::kNameJustTaken) +
                   "\x07\n");
          io.Flush();
        } catch (const board::CallerGone&) {
        }
        log.Write("board: the name " + user_name +
                  " was taken on another node during logon; caller let go");
        return CallerOutcome::kLetGo;
      }
      error.clear();
      if (!users.Find(user_name, user, error)) {
        if (error.empty()) error = "the record of " + user_name + " vanished";
        return CallerOutcome::kFailed;
      }
    } else {
      log.Write("board: new caller " + user_name +
                (account.remote_address.empty()
                     ? ""
                     : " from " + account.remote_address));
    }
  } else if (std::string why;
             !account.remote_address.empty() &&
             !users.SetRemoteAddress(user_name, account.remote_address, why)) {
    // The address is for the sysop's eyes; the session does not need it.
    log.Write("board: cannot store the address of " + user_name + ": " + why);
  }
  read = user;
  if (opt.language_given) user.SetLanguage(language);
  board::UseCallerLanguage(board.config, user.Language());
  user.SetLong(host::UserRecord::kLastCallOffset,
               static_cast<uint32_t>(platform::CurrentEnv().NowSeconds()));
  user.SetLong(host::UserRecord::kCallsOffset,
               user.Long(host::UserRecord::kCallsOffset) + 1);
  return CallerOutcome::kReady;
}

bool RunModuleForCaller(const SessionOptions& opt, const OpenedBoard& board,
                        board::CallerIo& io, board::UserBase& users,
                        board::SystemLog& log, host::UserRecord& user,
                        ModuleRun& run, std::string& error) {
  const board::BoardConfig& config = board.config;
  host::ConfigRecord host_config;
  host_config.SetSysopName(config.sysop_name);
  host_config.SetNodes(static_cast<int16_t>(config.nodes));
  host_config.SetPexDir(config.pex_dir);
  const host::DateRecord today = opt.today_given ? opt.today : Today();
  const host::UserRecord before = user;

  board::BoardHost::Options host_options;
  host_options.fast = opt.fast;
  host_options.send_files = opt.send_files;
  host_options.node = board.node;
  // An application still incomplete is journaled as it is answered.
  const std::unique_ptr<board::JournalIo> journal =
      OpenJournal(user.Name(), io, users, log);
  board::TranscriptIo transcript(journal ? *journal : io);
  board::BoardHost services(config, transcript, log, users, user,
                            board.work_dir, host_options);
  host::HostRecords records;
  records.user = &user;
  records.config = &host_config;
  records.date = &today;
  records.node = static_cast<int16_t>(board.node);
  records.work_dir = board.work_dir;
  records.system_dir = board.dir;

  {
    WorkingDirectory restore;
    if (platform::CurrentEnv().ChangeDir(board.work_dir) != 0) {
      error = "cannot enter " + board.work_dir + ": " + std::strerror(errno);
      return false;
    }
    host::HostBinding binding(services, records);
    RunModule(0, nullptr);
  }
  services.Finish();
  board::MendExpiry(user, before, today);

  run.report_delivered = services.report_delivered();
  run.transcript = transcript.Text();
  run.gone_reason = services.gone_reason();
  // Finished: the questionnaire's end was reached with the caller on line
  // and the answers delivered. A hang-up, the idle limit, a signal or a
  // full disk before then leaves it to do again at the next logon.
  run.finished = services.questionnaire_completed() && run.report_delivered;
  return true;
}

void SettleAndSave(const OpenedBoard& board, const ModuleRun& run,
                   const host::UserRecord& read, const host::UserRecord& user,
                   board::UserBase& users, board::SystemLog& log) {
  board::SessionEnd end;
  end.node = board.node;
  end.work_dir = board.work_dir;
  end.caller = user.Name();
  end.report_delivered = run.report_delivered;
  end.transcript = run.transcript;
  board::SettleSession(board.config, end,
                       [&log](const std::string& text) { log.Write(text); });

  // The record and the finished flag in one flushed transaction: with the
  // record's creation, the new caller's only waits for the disk.
  std::string save_error;
  const board::ChangeOutcome saved =
      users.SaveChanges(read, user, run.finished, save_error);
  if (saved == board::ChangeOutcome::kNoSuchUser) {
    // The sysop deleted the caller meanwhile: made again, the row would
    // come back without its password for anyone typing the name.
    log.Write("board: the record of " + user.Name() +
              " was deleted during the session; it is not made again");
  } else if (saved != board::ChangeOutcome::kDone) {
    std::string kept, keep_error;
    log.Write("board: cannot save the record of " + user.Name() + ": " +
              save_error +
              (board::KeepUnsavedRecord(board.config, user, kept, keep_error)
                   ? "; the record is kept in " + kept
                   : "; it cannot be kept either (" + keep_error + ")"));
  }
  if (saved != board::ChangeOutcome::kNoSuchUser)
    NoteApplicationEnd(board.config, board.node, board.work_dir, run.finished,
                       user.Name(), users, log);
  // Closed before the end is logged: whoever reads the base on that line
  // (a sysop, a test) finds the WAL checkpointed and no writer holding it.
  users.Close();
  log.Write("board: session of " + user.Name() + " ended" +
            (run.gone_reason.empty() ? "" : " (" + run.gone_reason + ")"));
}

}  // namespace nuvarion::session
