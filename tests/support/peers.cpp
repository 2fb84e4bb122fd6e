#include "tests/support/peers.h"

#include <unistd.h>

#include <cstdlib>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string FidonetJamModule() {
  const std::string module =
      std::string(NUVARION_SOURCE_DIR) + "/tests/interop/node_modules/fidonet-jam";
  if (!OnPath("node")) return "";
  const bool loads =
      RunProcess({"/usr/bin/env", "node", "-e", "require(process.argv[1])", module}, "")
          .exit_code == 0;
  return loads ? module : "";
}

}  // namespace nuvarion::testing
