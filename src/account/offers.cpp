#include "account/offers.h"

#include <string>

#include "host/host.h"
#include "module_base/choose_ini.h"
#include "module_base/screen.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

namespace {

constexpr int kDownloadFunction = 32;

}  // namespace

void OfferFileDownload(Module& m, const OfferRow& row) {
  std::string file;
  if (ReadKey(m, row.file_key, file) != 1) return;
  if (!platform::FindFirst(file)) {
    HostLog(0, "NUVARION: File %s not found", file.c_str());
    return;
  }
  std::string prompt;
  if (!ReadKey(m, row.ask_key, prompt)) {
    prompt = row.default_prompt;
  }
  ShowHeader();
  HostPrint("\n\n%s ", prompt.c_str());
  if (HostAskYesNo(1) != 1) return;
  HostMenuFunction(kDownloadFunction, "/F=" + file + " /T /I");
}

}  // namespace nuvarion
