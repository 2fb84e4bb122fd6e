#include "app/run_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>

#include "board/board_config.h"
#include "board/answer_transcript.h"
#include "board/board_host.h"
#include "board/cp437.h"
#include "board/terminal/logon.h"
#include "board/terminal/open_caller_io.h"
#include "board/node_lock.h"
#include "board/session_end.h"
#include "board/system_log.h"
#include "board/user_base.h"
#include "host/host.h"
#include "run/run_module.h"

namespace nuvarion::app {
namespace {

// Paths the module composes into fixed-size texts (the PEX directory, the
// node activity file) must fit; a board directory of this length always does.
constexpr size_t kBoardDirMax = 64;

host::DateRecord Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  host::DateRecord d;
  d.day = static_cast<uint8_t>(tm.tm_mday);
  d.month = static_cast<uint8_t>(tm.tm_mon + 1);
  d.year = static_cast<uint8_t>(tm.tm_year);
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

int RunSession(const SessionOptions& opt, std::string& error) {
  char real[PATH_MAX];
  if (::realpath(opt.board_dir.c_str(), real) == nullptr) {
    error = "cannot open board directory " + opt.board_dir + ": " +
            std::strerror(errno);
    return 2;
  }
  std::string dir = std::string(real) + "/";
  if (dir.size() > kBoardDirMax) {
    error = "the board directory path " + dir + " is too long (at most " +
            std::to_string(kBoardDirMax) + " characters)";
    return 2;
  }
  board::BoardConfig config;
  if (!board::LoadBoardConfig(dir, config, error)) return 2;

  board::NodeLock node_lock;
  if (!node_lock.Acquire(dir, config.nodes, opt.node, error)) return 2;
  const int node = node_lock.node();

  const std::string work_dir = dir + "node" + std::to_string(node) + "/";
  if (::mkdir(work_dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot create " + work_dir + ": " + std::strerror(errno);
    return 2;
  }

  board::SystemLog log(config.log_path, node);
  board::UserBase users(dir);

  // A person on the line gets the terminal I/O; scripts and --raw get one
  // line per input. Made before the caller's record: --logon asks for the
  // name through it.
  ::signal(SIGPIPE, SIG_IGN);
  board::CallerLine line;
  line.in_fd = STDIN_FILENO;
  line.out_fd = STDOUT_FILENO;
  line.raw = opt.raw;
  line.cp437 = opt.cp437;
  line.telnet = opt.telnet;
  line.idle_seconds = config.idle_seconds;
  std::unique_ptr<board::CallerIo> caller_io = board::OpenCallerIo(line);
  board::CallerIo& io = *caller_io;

  // Names arrive as UTF-8 from the command line; records hold code page 437.
  std::string user_name;
  if (!board::Utf8ToCp437(opt.user, user_name)) {
    error = "the name '" + opt.user +
            "' holds a control character or a character the board cannot store";
    return 2;
  }
  if (opt.logon) {
    if (!opt.user.empty()) {
      error = "--logon asks the caller for a name; it takes no --user";
      return 2;
    }
    std::string reason;
    try {
      if (!board::AskNewCallerName(io, users, config.sysop_name, user_name,
                                   reason)) {
        io.Flush();
        log.Write("board: " + reason);
        return 0;
      }
    } catch (const board::CallerGone& gone) {
      log.Write("board: logon ended: " + gone.reason);
      return 0;
    }
  }

  host::UserRecord user;
  if (!users.Find(user_name, user, error)) {
    if (!error.empty()) return 2;
    user = host::UserRecord();
    user.SetName(user_name);
    user.SetLevel(10);
    user.SetLong(host::UserRecord::kFirstCallOffset,
                 static_cast<uint32_t>(std::time(nullptr)));
    if (opt.language_given) user.SetLanguage(opt.language);
    // The record is made now, under the user base's lock: a caller on
    // another node who chose the same new name meanwhile keeps it.
    bool exists = false;
    if (!users.Create(user, exists, error)) {
      if (!exists) return 2;
      if (opt.logon) {
        log.Write("board: the name " + user_name +
                  " was taken on another node during logon; caller let go");
        return 0;
      }
      error.clear();
      if (!users.Find(user_name, user, error)) {
        if (error.empty()) error = "the record of " + user_name + " vanished";
        return 2;
      }
    } else {
      log.Write("board: new caller " + user_name);
    }
  }
  if (opt.language_given) user.SetLanguage(opt.language);
  user.SetLong(host::UserRecord::kLastCallOffset,
               static_cast<uint32_t>(std::time(nullptr)));
  user.SetLong(host::UserRecord::kCallsOffset,
               user.Long(host::UserRecord::kCallsOffset) + 1);

  host::ConfigRecord host_config;
  host_config.SetSysopName(config.sysop_name);
  host_config.SetNodes(static_cast<int16_t>(config.nodes));
  host_config.SetPexDir(config.pex_dir);
  const host::DateRecord today = opt.today_given ? opt.today : Today();

  board::BoardHost::Options host_options;
  host_options.fast = opt.fast;
  host_options.send_files = opt.send_files;
  board::TranscriptIo transcript(io);
  board::BoardHost services(config, transcript, log, users, user, work_dir,
                            host_options);
  host::HostRecords records;
  records.user = &user;
  records.config = &host_config;
  records.date = &today;
  records.node = static_cast<int16_t>(node);
  records.work_dir = work_dir;
  records.system_dir = dir;

  {
    WorkingDirectory restore;
    if (::chdir(work_dir.c_str()) != 0) {
      error = "cannot enter " + work_dir + ": " + std::strerror(errno);
      return 2;
    }
    host::HostBinding binding(services, records);
    RunModule(0, nullptr);
  }
  services.Finish();

  board::SessionEnd end;
  end.node = node;
  end.work_dir = work_dir;
  end.caller = user.Name();
  end.delivered = services.delivered();
  end.typed = transcript.typed();
  end.transcript = transcript.Text();
  board::SettleSession(config, end,
                       [&log](const std::string& text) { log.Write(text); });

  std::string save_error;
  if (!users.Save(user, save_error)) {
    std::string kept, keep_error;
    log.Write("board: cannot save the record of " + user.Name() + ": " +
              save_error +
              (board::KeepUnsavedRecord(config, user, kept, keep_error)
                   ? "; the record is kept in " + kept
                   : "; it cannot be kept either (" + keep_error + ")"));
  }
  log.Write("board: session of " + user.Name() + " ended" +
            (services.gone_reason().empty() ? "" : " (" + services.gone_reason() + ")"));
  return 0;
}

}  // namespace nuvarion::app
