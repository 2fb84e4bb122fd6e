#include "module_base/choose_ini.h"

#include "host/host.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

namespace {
constexpr int kIniPathMax = 127;
}

const std::string& IniPath(const Module& m, IniHome home) {
  return home == IniHome::kBase ? m.BaseIni : m.ActiveIni;
}

int ReadKey(const Module& m, const IniKey& key, std::string& value, int n) {
  return HostReadIni(IniPath(m, key.home), key.Name(n), value, key.limit);
}

void ChooseActiveIni(Module& m) {
  m.BaseIni = (HostSystemDir() + "NUVARION").substr(0, kIniPathMax);
  const std::string language = CurrentUser().Language();
  const IniKey& entry = keys::kLanguage;
  if (!HostReadIni(IniPath(m, entry.home), language, m.ActiveIni,
                   entry.limit)) {
    HostLog(0, "NUVARION: No language file defined for %s", language.c_str());
    m.ActiveIni = m.BaseIni;
    HostLog(0, "NUVARION: Using default -> %s", m.ActiveIni.c_str());
    return;
  }
  if (!platform::FileExists(m.ActiveIni + ".INI")) {
    HostLog(0, "NUVARION: Language-file for %s does not exist",
            language.c_str());
    HostLog(0, "NUVARION: Using default");
    m.ActiveIni = m.BaseIni;
  }
}

}  // namespace nuvarion
