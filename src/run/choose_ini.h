#pragma once

#include "run/module.h"

namespace nuvarion {

// Sets BaseIni to HostSystemDir + "NUVARION" and ActiveIni to the caller's
// language file when NUVARION.INI names one that exists, else to BaseIni.
// Logs why NUVARION.INI is used when it falls back.
void ChooseActiveIni(Module& m);

}  // namespace nuvarion
