// The session's steps for the caller's application (user_base.h): the
// state at the session's end, the outcome told, the abandoned ones removed
// and the sysop's ApplicationCommand started.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/config/board_config.h"
#include "board/session/answer_journal.h"
#include "board/session/system_log.h"
#include "board/users/user_base.h"

namespace nuvarion::session {

// The journal for the run of `name`'s questionnaire, with the answers of
// earlier calls; nullptr when the caller has no incomplete application.
std::unique_ptr<board::JournalIo> OpenJournal(const std::string& name,
                                              board::CallerIo& io,
                                              board::UserBase& users,
                                              board::SystemLog& log);

// The caller read that the application was approved: not told again.
void NoteApprovalTold(const std::string& name, board::UserBase& users,
                      board::SystemLog& log);

// At the end of a session of `name` whose application was incomplete: it
// becomes pending when the questionnaire ran to its end (`finished`), or
// approved with Validation = auto, and is logged; then, incomplete still or
// not, ApplicationCommand (application_command.h) is started for it. The
// answers go to a JSON file in the node's work folder, named in
// NUVARION_ANSWERS.
void NoteApplicationEnd(const board::BoardConfig& config, int node,
                        const std::string& work_dir, bool finished,
                        const std::string& name, board::UserBase& users,
                        board::SystemLog& log);

// Incomplete applications whose caller has not called for AbandonedDays
// are removed with their journal, each removal logged; a caller on line
// on any node is kept.
void RemoveAbandonedApplications(const board::BoardConfig& config,
                                 board::UserBase& users, board::SystemLog& log);

}  // namespace nuvarion::session
