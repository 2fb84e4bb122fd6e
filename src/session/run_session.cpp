#include "session/run_session.h"

#include <unistd.h>

#include "board/session/caller_address.h"
#include "board/session/session_end.h"
#include "board/texts/caller_texts.h"
#include "session/application_steps.h"
#include "session/session_steps.h"

namespace nuvarion::session {

int RunSession(const SessionOptions& opt, std::string& error) {
  OpenedBoard board;
  if (!OpenBoard(opt, board, error)) {
    TellCallerTurnedAway(
        opt, board::Text(board.nodes_busy ? board::TextId::kLinesBusy
                                          : board::TextId::kCannotTakeCall));
    return 2;
  }
  board::SystemLog log(board.config.log_path, board.node, board.config.dir);
  board.caller_address = board::CallerAddress(STDIN_FILENO);
  log.Write("board: call from " +
            (board.caller_address.empty()
                 ? std::string("no known address (a local line)")
                 : board.caller_address));
  board::SettleLeftovers(board.config, board.node, board.work_dir,
                         [&log](const std::string& line) { log.Write(line); });
  board::UserBase users(board.dir,
                        [&log](const std::string& note) { log.Write(note); });
  if (!users.Open(error, std::chrono::seconds(board.config.lock_wait_seconds)))
    return 2;
  RemoveAbandonedApplications(board.config, users, log);

  // Made before the caller's record: --logon asks for the name on the line.
  const std::unique_ptr<board::CallerIo> io = OpenCallerLine(opt, board.config);

  host::UserRecord user, read;
  switch (FindOrMakeCaller(opt, board, *io, users, log, user, read, error)) {
    case CallerOutcome::kReady:
      break;
    case CallerOutcome::kLetGo:
      return 0;
    case CallerOutcome::kFailed:
      return 2;
  }

  ModuleRun run;
  if (!RunModuleForCaller(opt, board, *io, users, log, user, run, error))
    return 2;
  SettleAndSave(board, run, read, user, users, log);
  return 0;
}

}  // namespace nuvarion::session
