// The languages a new caller can pick at logon: the keys of NUVARION.INI that
// name a language file (a caller's language is a key there, run/choose_ini.h),
// told apart from the questionnaire's own keys by the module's key table.
#pragma once

#include <string>
#include <vector>

namespace nuvarion::session {

// The language entries of DIR/NUVARION.INI, in file order, each once, with
// a value and short enough for the record's language field. None when the
// file cannot be read.
std::vector<std::string> LogonLanguages(const std::string& board_dir);

}  // namespace nuvarion::session
