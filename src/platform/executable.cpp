#include "platform/executable.h"

#include <unistd.h>

#include "platform/file_names.h"

namespace nuvarion::platform {

// The Env knows no permission bits; the execute bit is the kernel's to
// answer (the fake's files are never run).
bool IsExecutableFile(const std::string& path) {
  return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace nuvarion::platform
