#include "platform/link_names.h"

#include <sys/stat.h>

#include "platform/file_names.h"

namespace nuvarion::platform {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode)) return FileKind::kCharDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  return FileKind::kOther;
}

}  // namespace

FileInfo NameStatOf(const std::string& path) {
  if (&CurrentEnv() != &PosixEnv()) return StatOf(path);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FileInfo{};
  FileInfo info;
  info.kind = KindOf(st.st_mode);
  info.size = st.st_size;
  info.modified = static_cast<std::int64_t>(st.st_mtime);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return info;
}

bool IsPlainFile(const std::string& path) {
  return NameStatOf(path).kind == FileKind::kRegular;
}

bool NameTaken(const std::string& path) {
  return NameStatOf(path).kind != FileKind::kNone;
}

}  // namespace nuvarion::platform
