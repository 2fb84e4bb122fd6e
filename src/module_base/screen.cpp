#include "module_base/screen.h"

#include <cstring>

#include "host/host.h"
#include "module_base/constants.h"

namespace nuvarion {

using namespace host;

void ShowHeader() {
  HostHeaderStart();
  HostPrint("\x0C\x03%s %s\x07\n", ModuleName, ModuleVersion);
  HostHeaderLine();
  const size_t rule = std::strlen(ModuleName) + std::strlen(ModuleVersion) + 1;
  for (size_t i = 0; i < rule; ++i) HostPrint("%c", '\xC4');
  HostHeaderLine();
  HostPrint("\n\n\x07");
  HostHeaderLine();
  HostHeaderLine();
  HostHeaderLine();
}

void SpinnerStep(Module& m) {
  static constexpr char kSpinner[] = "|/-\\";
  HostPutChar('\x08');
  HostPutChar(kSpinner[m.SpinnerPosition]);
  m.SpinnerPosition = static_cast<int16_t>((m.SpinnerPosition + 1) % 4);
}

void PauseAndErase() {
  int printed = HostPrint(
      "\n\x07Press \x02[\x03"
      "Enter\x02]\x07 to continue...\x09");
  for (int i = 0; i < printed; ++i) {
    HostPutChar('\x08');
    HostDelay(10);
  }
  HostPutChar('\n');
}

}  // namespace nuvarion
