// `nuvarion door`: the questionnaire as another board's door. The host
// board writes a drop file (DOOR32.SYS, DOOR.SYS or DORINFO1.DEF) and starts
// Nuvarion with the caller's line on standard input and output, or for
// DOOR32.SYS comm type 2 as an inherited telnet socket. Everything the
// sysop could get wrong (the drop file, the node, the socket) is checked
// before a node is taken or a record made.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/subcommands.h"
#include "board/common/cp437.h"
#include "board/programs/drop_file_reader.h"
#include "board/session/logon.h"
#include "board/session/session_end.h"
#include "board/texts/caller_texts.h"
#include "platform/file_names.h"
#include "session/session_steps.h"

namespace nuvarion::app {

const CommandSyntax kDoorCommand{
    "door",
    "--board DIR --dropfile FILE [--node N] [--utf8] [--fast]",
    "Runs the questionnaire as another board's door, for the caller its drop "
    "file names.",
    {
        {"board", 'b', "DIR", "a board directory",
         "the board's directory (made by nuvarion init)"},
        {"dropfile", 'd', "FILE", "a drop file",
         "DOOR32.SYS, DOOR.SYS or DORINFO1.DEF, whatever its name"},
        {"node", 'n', "N", "a number from 1 to 999",
         "the node, instead of the drop file's"},
        {"utf8", 0, nullptr, nullptr,
         "the caller's terminal speaks UTF-8, not code page 437"},
        {"fast", 0, nullptr, nullptr, "pauses and delays return at once"},
    }};

namespace {

// DORINFO1.DEF names no node inside; DORINFOn.DEF names it in the file name.
int NodeOfDorinfoName(const std::string& path) {
  std::string base = path.substr(path.rfind('/') + 1);
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base.size() < 12 || base.rfind("DORINFO", 0) != 0 ||
      !base.ends_with(".DEF"))
    return 0;
  const auto n = NumberIn(base.substr(7, base.size() - 11), 1, 999);
  return n ? static_cast<int>(*n) : 0;
}

// "" for the connected stream socket a caller's line is, else why not.
std::string NotACallersConnection(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0)
    return std::string("cannot be asked its kind: ") + std::strerror(errno);
  if (type != SOCK_STREAM)
    return "is not a stream socket (a telnet line is one; UDP is not)";
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    return std::string(
               "has no caller connected to it (a listening or "
               "unconnected socket): ") +
           std::strerror(errno);
  }
  return "";
}

class Door {
 public:
  explicit Door(const CommandSyntax& syntax) : syntax_(syntax) {}

  int Run(const Arguments& args);

 private:
  // One line on standard error and in the board's log; exit 2.
  int Fail(const std::string& why) {
    std::fprintf(stderr, "nuvarion %s: %s\n", syntax_.name, why.c_str());
    if (log_) log_->Write("door: " + why);
    return 2;
  }
  int RunSession(const session::SessionOptions& opt,
                 const board::DoorCaller& caller);

  const CommandSyntax& syntax_;
  board::BoardConfig config_;
  std::unique_ptr<board::SystemLog> log_;
  board::NamePatterns denied_;
  bool denied_loaded_ = false;

  // The DenyNames pattern a new door caller's name matches, or nullptr (a
  // name the user base holds already is a returning caller's, as at
  // --logon).
  const std::string* DeniedNewName(const session::OpenedBoard& board,
                                   const board::UserBase& users,
                                   const std::string& name);
};

const std::string* Door::DeniedNewName(const session::OpenedBoard& board,
                                       const board::UserBase& users,
                                       const std::string& name) {
  if (board.config.deny_names.empty()) return nullptr;
  if (!denied_loaded_) {
    denied_loaded_ = true;
    if (std::string why; !denied_.Load(board.config.deny_names, why)) {
      log_->Write("board: DenyNames: " + why + "; no names are turned away");
      return nullptr;
    }
  }
  host::UserRecord known;
  std::string error;
  if (users.Find(name, known, error) || !error.empty()) return nullptr;
  return denied_.Match(name);
}

int Door::Run(const Arguments& args) {
  const std::string* dir = RequiredValue(syntax_, args, "board");
  if (dir == nullptr) return 2;
  const std::string* drop_file = RequiredValue(syntax_, args, "dropfile");
  if (drop_file == nullptr) return 2;
  int node = 0;
  if (const std::string* v = args.Value("node")) {
    const auto n = NumberIn(*v, 1, 999);
    if (!n) return BadValue(syntax_, "node", *v);
    node = static_cast<int>(*n);
  }

  // The board first, for its log: nothing of it is taken yet.
  const std::string real = platform::RealPathOf(*dir);
  if (real.empty())
    return Fail("cannot open board directory " + *dir + ": " +
                std::strerror(errno));
  std::string error;
  const std::string board_dir = real + "/";
  if (!board::AcceptBoardDir(board_dir, error) ||
      !board::LoadBoardConfig(board_dir, config_, error))
    return Fail(error);
  log_ =
      std::make_unique<board::SystemLog>(config_.log_path, node, config_.dir);

  board::DoorCaller caller;
  if (!board::ReadDropFile(*drop_file, caller, error)) return Fail(error);
  if (node == 0) node = caller.node;
  if (node == 0) node = NodeOfDorinfoName(*drop_file);
  if (node == 0) node = 1;
  log_ =
      std::make_unique<board::SystemLog>(config_.log_path, node, config_.dir);
  if (node > config_.nodes) {
    return Fail("node " + std::to_string(node) +
                " is outside this board's nodes 1 to " +
                std::to_string(config_.nodes) + " (Nodes in " + board_dir +
                "board.ini)");
  }
  if (caller.telnet_socket) {
    struct stat st {};
    if (::fstat(caller.socket_fd, &st) != 0) {
      return Fail(
          "DOOR32.SYS line 2 (socket handle): " +
          std::to_string(caller.socket_fd) +
          " is no open descriptor of this process: " + std::strerror(errno));
    }
    if (!S_ISSOCK(st.st_mode)) {
      return Fail("DOOR32.SYS line 2 (socket handle): descriptor " +
                  std::to_string(caller.socket_fd) + " is not a socket");
    }
    // The caller's connection, not a listening socket (which would wait for
    // a connection until the idle limit), nor one never connected or UDP.
    if (const std::string why = NotACallersConnection(caller.socket_fd);
        !why.empty()) {
      return Fail("DOOR32.SYS line 2 (socket handle): descriptor " +
                  std::to_string(caller.socket_fd) + " " + why);
    }
  }

  session::SessionOptions opt;
  opt.board_dir = board_dir;
  opt.user = board::Cp437ToUtf8(caller.name);  // the session takes UTF-8 names
  opt.node = node;
  opt.fast = args.Has("fast");
  // The host's terminal is told, never probed: a door's caller has
  // already been asked by the host board.
  opt.utf8 = args.Has("utf8");
  opt.cp437 = !opt.utf8;
  opt.telnet = caller.telnet_socket;
  opt.door = true;
  opt.line_fd = caller.telnet_socket ? caller.socket_fd : -1;
  opt.plain = !caller.ansi;
  opt.time_limit_seconds = caller.minutes_left * 60;
  // A zero grant still lets the caller in for the moment the host allows.
  if (opt.time_limit_seconds == 0) opt.time_limit_seconds = 1;
  opt.new_level = caller.level;
  // The host vouched for the caller, but not for the name: the names no
  // caller may take at --logon are no door caller's either.
  if (const std::string refused =
          board::RefusedName(caller.name, config_.sysop_name);
      !refused.empty()) {
    session::TellCallerTurnedAway(
        opt, "Your name cannot be used on this board. Please ask the sysop.");
    return Fail("the drop file's caller " + opt.user +
                " is refused: " + refused);
  }
  return RunSession(opt, caller);
}

int Door::RunSession(const session::SessionOptions& opt,
                     const board::DoorCaller& caller) {
  std::string error;
  session::OpenedBoard board;
  if (!session::OpenBoard(opt, board, error)) {
    session::TellCallerTurnedAway(
        opt, board::Text(board.nodes_busy ? board::TextId::kLinesBusy
                                          : board::TextId::kCannotTakeCall));
    return Fail(error);
  }
  board::SystemLog& log = *log_;
  board::SettleLeftovers(board.config, board.node, board.work_dir,
                         [&log](const std::string& line) { log.Write(line); });
  board::UserBase users(board.dir,
                        [&log](const std::string& note) { log.Write(note); });
  if (!users.Open(error, std::chrono::seconds(board.config.lock_wait_seconds)))
    return Fail(error);
  if (const std::string* pattern = DeniedNewName(board, users, caller.name)) {
    session::TellCallerTurnedAway(
        opt, "Your name cannot be used on this board. Please ask the sysop.");
    return Fail("the drop file's caller " + opt.user +
                " is turned away by the pattern " + *pattern + " (DenyNames)");
  }
  log.Write(std::string("door: ") + board::DropFileKindName(caller.kind) +
            " caller " + caller.name +
            (caller.real_name != caller.name && !caller.real_name.empty()
                 ? " (real name " + caller.real_name + ")"
                 : "") +
            ", level " + std::to_string(caller.level) + ", " +
            std::to_string(caller.minutes_left) + " minutes, " +
            (caller.ansi ? "ANSI" : "plain") + " terminal" +
            (caller.telnet_socket
                 ? ", telnet socket " + std::to_string(caller.socket_fd)
                 : ", standard I/O"));

  const std::unique_ptr<board::CallerIo> io =
      session::OpenCallerLine(opt, board.config);
  host::UserRecord user, read;
  switch (session::FindOrMakeCaller(opt, board, *io, users, log, user, read,
                                    error)) {
    case session::CallerOutcome::kReady:
      break;
    case session::CallerOutcome::kLetGo:
      return 0;
    case session::CallerOutcome::kFailed:
      return Fail(error);
  }
  session::ModuleRun run;
  if (!session::RunModuleForCaller(opt, board, *io, users, log, user, run,
                                   error))
    return Fail(error);
  session::SettleAndSave(board, run, read, user, users, log);
  if (run.gone_reason.empty()) {
    // Back to the host board with the level this board keeps for the caller.
    try {
      // Appends, not a chain of +: g++ 12 warns falsely of the chain at -O3.
      std::string level = "\x07";
      level += board::Text(board::TextId::kDoorLevel,
                           {std::to_string(user.Level())});
      level += '\n';
      io->Write(level);
      io->Flush();
    } catch (const board::CallerGone&) {
    }
  }
  return 0;
}

}  // namespace

int DoorCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kDoorCommand, argc, argv, args))
    return *status;
  if (auto status = CheckOperands(kDoorCommand, args, {})) return *status;
  return Door(kDoorCommand).Run(args);
}

}  // namespace nuvarion::app
