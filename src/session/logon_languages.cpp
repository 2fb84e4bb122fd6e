#include "session/logon_languages.h"

#include <algorithm>

#include "board/config/ini_file.h"
#include "host/records.h"
#include "module_base/config_keys.h"
#include "platform/dos_path.h"

namespace nuvarion::session {

std::vector<std::string> LogonLanguages(const std::string& board_dir) {
  std::vector<std::string> languages;
  board::IniFile ini;
  if (!board::IniFile::Load(
          platform::ResolveExisting(board_dir + "NUVARION.INI"), ini))
    return languages;
  constexpr size_t kLanguageMax = host::UserRecord::kLanguageWidth - 1;
  for (const board::IniEntry& entry : ini.entries()) {
    if (entry.key.empty() || entry.value.empty() ||
        entry.key.size() > kLanguageMax)
      continue;
    if (FindIniKey(entry.key) != nullptr) continue;
    if (std::find(languages.begin(), languages.end(), entry.key) !=
        languages.end())
      continue;
    languages.push_back(entry.key);
  }
  return languages;
}

}  // namespace nuvarion::session
