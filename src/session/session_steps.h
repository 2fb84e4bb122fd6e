// The steps of one caller's session, in the order RunSession takes them.
// Each step that can stop the session says how: a step that returns false
// leaves a one-line reason in `error` (the board cannot start, exit 2); a
// caller let go before the module ran is no error (exit 0).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/config/board_config.h"
#include "board/nodes/node_lock.h"
#include "board/session/system_log.h"
#include "board/terminal/caller_io.h"
#include "board/users/user_base.h"
#include "host/records.h"
#include "session/run_session.h"

namespace nuvarion::session {

// The board as one session holds it: its directory, its configuration and
// the node taken for the caller (given back when this object goes).
struct OpenedBoard {
  std::string dir;  // absolute, ending with '/'
  board::BoardConfig config;
  board::NodeLock node_lock;
  int node = 0;
  std::string work_dir;        // the node's work folder, ending with '/'
  bool nodes_busy = false;     // OpenBoard failed because no node was free
  std::string caller_address;  // where the caller comes from; "" unknown
};

// Resolves and checks the board directory, loads board.ini and refuses a
// setting the questionnaire's record or paths cannot hold whole
// (board/config/field_limits.h), takes a node and makes the node's work folder.
bool OpenBoard(const SessionOptions& options, OpenedBoard& board,
               std::string& error);

// The caller's line on standard input and output: the terminal I/O when a
// person is on it, one line per input for scripts and --raw. A write to a
// line that is gone fails instead of ending the process.
std::unique_ptr<board::CallerIo> OpenCallerLine(
    const SessionOptions& options, const board::BoardConfig& config);

// A caller the board cannot take gets one line on their own screen before
// the line is dropped (the reason for the sysop goes to the log or standard
// error). Only on a line a person reads: line mode and --raw show nothing.
void TellCallerTurnedAway(const SessionOptions& options,
                          const std::string& line);

enum class CallerOutcome {
  kReady,   // `user` holds the caller's record, this call counted
  kLetGo,   // logged; the session ends without running the module
  kFailed,  // `error` says why
};

// Finds the caller's record by the name given (or, with --logon, the logon
// dialogue's: logon.h), or makes a new one under the user base's lock, with
// the password hash and address; then counts this call in it. A name longer
// than the record holds is refused (kFailed) rather than cut. `read` is the
// record as the base held it (the one made, for a new caller): the session
// writes back only what differs from it.
CallerOutcome FindOrMakeCaller(const SessionOptions& options,
                               const OpenedBoard& board, board::CallerIo& io,
                               board::UserBase& users, board::SystemLog& log,
                               host::UserRecord& user, host::UserRecord& read,
                               std::string& error);

// What the board keeps of a module run for settling the session.
struct ModuleRun {
  bool report_delivered = false;  // the sysop report was stored or kept
  std::string transcript;         // answers with their questions
  std::string gone_reason;        // "" when the module ended by itself
  bool finished = false;  // the questionnaire ran to its end: not asked again
};

// Runs the module for the caller in the node's work folder, the working
// directory given back afterwards. False only when the work folder cannot
// be entered.
bool RunModuleForCaller(const SessionOptions& options, const OpenedBoard& board,
                        board::CallerIo& io, board::UserBase& users,
                        board::SystemLog& log, host::UserRecord& user,
                        ModuleRun& run, std::string& error);

// Settles what the run left on the node (session_end.h), saves what the
// session changed in the record since `read` onto the row as it is now (or
// keeps the record in the bad-mail folder when the user base will not take
// it; a row the sysop deleted meanwhile is not made again), notes a finished
// questionnaire in the user base and logs the end of the session.
void SettleAndSave(const OpenedBoard& board, const ModuleRun& run,
                   const host::UserRecord& read, const host::UserRecord& user,
                   board::UserBase& users, board::SystemLog& log);

}  // namespace nuvarion::session
