#include "tests/support/peers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {
namespace {

// A directory is searchable, not runnable: only regular files count.
bool Executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (Executable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

bool OnPath(const std::string& program) {
  return !FindProgram(program).empty();
}

std::string FindSystemProgram(const std::string& program) {
  const std::string found = FindProgram(program);
  if (!found.empty()) return found;
  for (const char* dir : {"/usr/sbin/", "/sbin/"}) {
    const std::string candidate = dir + program;
    if (Executable(candidate)) return candidate;
  }
  return "";
}

std::string MissingPrograms(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& n : names) {
    if (!OnPath(n)) missing += (missing.empty() ? "" : ", ") + n;
  }
  return missing;
}

std::string FidonetJamModule() {
  const std::string module = std::string(NUVARION_SOURCE_DIR) +
                             "/tests/interop/node_modules/fidonet-jam";
  if (!OnPath("node")) return "";
  const bool loads = RunProcess({"/usr/bin/env", "node", "-e",
                                 "require(process.argv[1])", module},
                                "")
                         .exit_code == 0;
  return loads ? module : "";
}

}  // namespace nuvarion::testing
