#include "account/handoffs.h"

#include <cstdio>
#include <string>

#include "host/host.h"
#include "module_base/choose_ini.h"
#include "module_base/constants.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

namespace {

constexpr int kTitleMax = 40;
constexpr int kMenuShowScreen = 15;
constexpr int kMenuRunModule = 60;

}  // namespace

void SetModuleTitle(Module& m) {
  char title[kTitleMax + 1];
  std::snprintf(title, sizeof title, "%s %s", ModuleName, ModuleVersion);
  m.ModuleTitle = title;
}

void ShowConfiguredScreen(Module& m, const IniKey& key) {
  std::string name;
  if (!ReadKey(m, key, name)) return;
  HostMenuFunction(kMenuShowScreen, name);
}

void RunKalmir() {
  // Logged first, so the line stands even when the host cannot run Kalmir.
  HostLog(0, "\xFE NUVARION: Activating Kalmir");
  HostMenuFunction(kMenuRunModule, "KALMIR /A");
}

void RunDialChek() {
  // The PEX directory text has no trailing separator of its own.
  const std::string path = HostConfig().PexDir() + "\\DIALCHEK.PEX";
  if (!platform::FileExists(path)) return;
  HostMenuFunction(kMenuRunModule, path);
}

}  // namespace nuvarion
