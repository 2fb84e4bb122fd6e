#include "platform/link_names.h"

#include "platform/file_names.h"

namespace nuvarion::platform {
FileInfo NameStatOf(const std::string& path) {
  FileInfo info;
  if (CurrentEnv().LinkStat(path, info) != 0) info = FileInfo{};
  return info;
}

bool IsPlainFile(const std::string& path) {
  return NameStatOf(path).kind == FileKind::kRegular;
}

bool NameTaken(const std::string& path) {
  return NameStatOf(path).kind != FileKind::kNone;
}

}  // namespace nuvarion::platform
