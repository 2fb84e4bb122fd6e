#pragma once

#include <string>

#include "module_base/config_keys.h"
#include "module_base/module.h"

namespace nuvarion {

// Sets BaseIni to HostSystemDir + "NUVARION" and ActiveIni to the caller's
// language file when NUVARION.INI names one that exists, else to BaseIni.
// Logs why NUVARION.INI is used when it falls back.
void ChooseActiveIni(Module& m);

// The INI base path a key of that home is read from; valid after
// ChooseActiveIni.
const std::string& IniPath(const Module& m, IniHome home);

// HostReadIni of `key` (with question number `n` when numbered) from its
// home, keeping the table's number of characters. 1 when found, else 0.
int ReadKey(const Module& m, const IniKey& key, std::string& value, int n = 0);

}  // namespace nuvarion
