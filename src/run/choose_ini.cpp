#include "run/choose_ini.h"

#include "host/host.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

namespace {
constexpr int kIniPathMax = 127;
}

void ChooseActiveIni(Module& m) {
  m.BaseIni = (HostSystemDir() + "NUVARION").substr(0, kIniPathMax);
  const std::string language = CurrentUser().Language();
  if (!HostReadIni(m.BaseIni, language, m.ActiveIni, kIniPathMax)) {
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
