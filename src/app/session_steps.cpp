#include "app/session_steps.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "board/common/cp437.h"
#include "board/common/year_bytes.h"
#include "board/config/config_fit.h"
#include "board/session/answer_transcript.h"
#include "board/session/board_host.h"
#include "board/session/session_end.h"
#include "board/terminal/logon.h"
#include "board/terminal/open_caller_io.h"
#include "host/host.h"
#include "run/run_module.h"

namespace nuvarion::app {
namespace {

host::DateRecord Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  host::DateRecord d;
  d.day = static_cast<uint8_t>(tm.tm_mday);
  d.month = static_cast<uint8_t>(tm.tm_mon + 1);
  d.year = host::DateRecord::YearByte(tm.tm_year + 1900);
  return d;
}

// Restores the working directory however the run ends.
class WorkingDirectory {
 public:
  WorkingDirectory() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) saved_ = buf;
  }
  ~WorkingDirectory() {
    if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) {
      // Nothing sensible is left to do; the process is about to end.
    }
  }

 private:
  std::string saved_;
};

}  // namespace

bool OpenBoard(const SessionOptions& opt, OpenedBoard& board, std::string& error) {
  char real[PATH_MAX];
  if (::realpath(opt.board_dir.c_str(), real) == nullptr) {
    error = "cannot open board directory " + opt.board_dir + ": " +
            std::strerror(errno);
    return false;
  }
  board.dir = std::string(real) + "/";
  if (!board::AcceptBoardDir(board.dir, error)) return false;
  if (!board::LoadBoardConfig(board.dir, board.config, error)) return false;
  // Refused whole rather than cut in the record the questionnaire reads.
  if (const auto fit = board::ConfigFitProblems(board.config); !fit.empty()) {
    error = board.dir + "board.ini: " + fit.front().text;
    return false;
  }

  if (!board.node_lock.Acquire(board.dir, board.config.nodes, opt.node, error)) {
    board.nodes_busy = true;
    for (int n = opt.node > 0 ? opt.node : 1;
         n <= (opt.node > 0 ? opt.node : board.config.nodes); ++n) {
      board.nodes_busy &= board::NodeLock::InUse(board.dir, n);
    }
    return false;
  }
  board.node = board.node_lock.node();

  board.work_dir = board.dir + "node" + std::to_string(board.node) + "/";
  if (::mkdir(board.work_dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot create " + board.work_dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<board::CallerIo> OpenCallerLine(const SessionOptions& opt,
                                                const board::BoardConfig& config) {
  ::signal(SIGPIPE, SIG_IGN);
  board::CallerLine line;
  line.in_fd = opt.line_fd >= 0 ? opt.line_fd : STDIN_FILENO;
  line.out_fd = opt.line_fd >= 0 ? opt.line_fd : STDOUT_FILENO;
  line.person = opt.door;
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
  // The line is plain ASCII: no need to find out the caller's code page
  // first (and a caller about to be let go has no reason to answer).
  SessionOptions told = opt;
  if (!told.cp437) told.utf8 = true;
  const std::unique_ptr<board::CallerIo> io = OpenCallerLine(told, no_limit);
  try {
    io->Write("\x01" + line + "\x07\n");
    io->Flush();
  } catch (const board::CallerGone&) {
    // Gone already: nobody to tell.
  }
}

CallerOutcome FindOrMakeCaller(const SessionOptions& opt, const OpenedBoard& board,
                               board::CallerIo& io, board::UserBase& users,
                               board::SystemLog& log, host::UserRecord& user,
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
  if (opt.logon) {
    if (!opt.user.empty()) {
      error = "--logon asks the caller for a name; it takes no --user";
      return CallerOutcome::kFailed;
    }
    std::string reason;
    try {
      if (!board::AskNewCallerName(io, users, board.config.sysop_name, user_name,
                                   reason)) {
        io.Flush();
        log.Write("board: " + reason);
        return CallerOutcome::kLetGo;
      }
    } catch (const board::CallerGone& gone) {
      log.Write("board: logon ended: " + gone.reason);
      return CallerOutcome::kLetGo;
    }
  }

  board.node_lock.SetCaller(user_name);
  if (!users.Find(user_name, user, error)) {
    if (!error.empty()) return CallerOutcome::kFailed;
    user = host::UserRecord();
    user.SetName(user_name);
    user.SetLevel(static_cast<int16_t>(opt.new_level));
    board::MarkTwoDigitYears(user);
    user.SetLong(host::UserRecord::kFirstCallOffset,
                 static_cast<uint32_t>(std::time(nullptr)));
    if (opt.language_given) user.SetLanguage(language);
    // The record is made now, under the user base's lock: a caller on
    // another node who chose the same new name meanwhile keeps it.
    bool exists = false;
    if (!users.Create(user, exists, error)) {
      if (!exists) return CallerOutcome::kFailed;
      if (opt.logon) {
        try {
          io.Write("\x01That name was just taken on another line. Please call again.\x07\n");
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
      log.Write("board: new caller " + user_name);
    }
  }
  if (opt.language_given) user.SetLanguage(language);
  user.SetLong(host::UserRecord::kLastCallOffset,
               static_cast<uint32_t>(std::time(nullptr)));
  user.SetLong(host::UserRecord::kCallsOffset,
               user.Long(host::UserRecord::kCallsOffset) + 1);
  return CallerOutcome::kReady;
}

bool RunModuleForCaller(const SessionOptions& opt, const OpenedBoard& board,
                        board::CallerIo& io, board::UserBase& users,
                        board::SystemLog& log, host::UserRecord& user, ModuleRun& run,
                        std::string& error) {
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
  board::TranscriptIo transcript(io);
  board::BoardHost services(config, transcript, log, users, user, board.work_dir,
                            host_options);
  host::HostRecords records;
  records.user = &user;
  records.config = &host_config;
  records.date = &today;
  records.node = static_cast<int16_t>(board.node);
  records.work_dir = board.work_dir;
  records.system_dir = board.dir;

  {
    WorkingDirectory restore;
    if (::chdir(board.work_dir.c_str()) != 0) {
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
  return true;
}

void SettleAndSave(const OpenedBoard& board, const ModuleRun& run,
                   const host::UserRecord& user, board::UserBase& users,
                   board::SystemLog& log) {
  board::SessionEnd end;
  end.node = board.node;
  end.work_dir = board.work_dir;
  end.caller = user.Name();
  end.report_delivered = run.report_delivered;
  end.transcript = run.transcript;
  board::SettleSession(board.config, end,
                       [&log](const std::string& text) { log.Write(text); });

  std::string save_error;
  if (!users.Save(user, save_error)) {
    std::string kept, keep_error;
    log.Write("board: cannot save the record of " + user.Name() + ": " +
              save_error +
              (board::KeepUnsavedRecord(board.config, user, kept, keep_error)
                   ? "; the record is kept in " + kept
                   : "; it cannot be kept either (" + keep_error + ")"));
  }
  log.Write("board: session of " + user.Name() + " ended" +
            (run.gone_reason.empty() ? "" : " (" + run.gone_reason + ")"));
}

}  // namespace nuvarion::app
