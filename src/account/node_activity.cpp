#include "account/node_activity.h"

#include "host/host.h"
#include "module_base/constants.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"

namespace nuvarion {

using namespace host;

std::string NodeActivityPath() {
  // Composed without a fixed bound: a cut-off name would point at some
  // other file.
  return HostSystemDir() + "userdoes." + std::to_string(HostNodeNumber());
}

void SetNodeActivity(int16_t on) {
  if (on == 1) {
    if (HostConfig().Nodes() < 2) return;
    const std::string path = NodeActivityPath();
    platform::TextFile note;
    if (!note.Open(path, platform::TextFile::Mode::kWrite)) {
      HostLog(0, "NUVARION: Unable to write %s", path.c_str());
      return;
    }
    note.Printf("Using %s %s ", ModuleName, ModuleVersion);
    if (!note.Close()) HostLog(0, "NUVARION: Unable to write %s", path.c_str());
  } else if (on == 0) {
    const std::string path = NodeActivityPath();
    if (platform::FileExists(path)) platform::DeleteFile(path);
  }
}

}  // namespace nuvarion
