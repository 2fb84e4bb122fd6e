// The welcome message: the sysop's template, filled in for the caller, posted
// from the sysop to the caller under "Welcome".
#pragma once

#include "module_base/module.h"

namespace nuvarion {

// Does nothing without WelcomeMsgFile and WelcomeMsgArea. Logs and gives up
// when the area does not exist or MSGTMP cannot be written (nothing is then
// posted); ends the run through HostExit when the template cannot be opened.
// Otherwise expands the template into MSGTMP in the current directory and
// posts it, showing the new message's number or the posting error.
void PostWelcomeMessage(Module& m);

}  // namespace nuvarion
