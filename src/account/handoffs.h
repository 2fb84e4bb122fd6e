// The module's title, the sysop's opening and closing screens, and the two
// companion modules the caller is handed to. None of these ends the run or
// looks at what the host reports back.
#pragma once

#include "module_base/config_keys.h"
#include "module_base/module.h"

namespace nuvarion {

// Sets ModuleTitle: the name, one space and the version.
void SetModuleTitle(Module& m);

// Shows the screen named by `key` (ANSI1 or ANSI2) through
// menu function 15, also when the name is empty. A missing key shows
// nothing.
void ShowConfiguredScreen(Module& m, const IniKey& key);

// Logs the hand-off and runs "KALMIR /A" through menu function 60; finding
// the module is the host's.
void RunKalmir();

// Runs DIALCHEK.PEX from the host's PEX directory through menu function 60,
// when that file exists; otherwise does nothing.
void RunDialChek();

}  // namespace nuvarion
