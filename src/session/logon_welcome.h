// The welcome message a registered caller was sent, shown again when they
// log on: the last message to them in the WelcomeMsgArea of the INI file
// their questionnaire runs from (their language's file, or NUVARION.INI).
#pragma once

#include <string>

#include "board/config/board_config.h"
#include "host/records.h"

namespace nuvarion::session {

// The text in code page 437 with '\n' line ends and no control bytes, at
// most a few thousand characters; "" when there is none or it cannot be read.
// `work_dir` is the node's folder, which language file paths are relative to.
std::string LastWelcome(const board::BoardConfig& config,
                        const std::string& work_dir,
                        const host::UserRecord& user);

}  // namespace nuvarion::session
