#include "platform/file_names.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

namespace nuvarion::platform {
namespace {

void Fail(FileError& error, const std::string& text) {
  error.code = errno;
  error.text = text + ": " + std::strerror(error.code);
}

}  // namespace

FileInfo StatOf(const std::string& path) {
  FileInfo info;
  if (CurrentEnv().Stat(path, info) != 0) info = FileInfo{};
  return info;
}

bool Exists(const std::string& path) {
  return StatOf(path).kind != FileKind::kNone;
}

bool IsDirectory(const std::string& path) {
  return StatOf(path).kind == FileKind::kDirectory;
}

bool IsRegularFile(const std::string& path) {
  return StatOf(path).kind == FileKind::kRegular;
}

bool SameFile(const std::string& a, const std::string& b) {
  const FileInfo first = StatOf(a);
  const FileInfo second = StatOf(b);
  return first.kind != FileKind::kNone && second.kind != FileKind::kNone &&
         first.device == second.device && first.inode == second.inode;
}

std::int64_t ModifiedTime(const std::string& path) {
  const FileInfo info = StatOf(path);
  return info.kind == FileKind::kNone ? -1 : info.modified;
}

std::string RealPathOf(const std::string& path) {
  std::string real;
  return CurrentEnv().RealPath(path, real) == 0 ? real : std::string();
}

std::string CurrentDirectory() {
  std::string dir;
  return CurrentEnv().CurrentDir(dir) == 0 ? dir : std::string();
}

bool MakeDirectory(const std::string& path, FileError& error) {
  Env& env = CurrentEnv();
  const CreationAccess& access = CurrentCreationAccess();
  if (env.MakeDir(path, access.dir_mode) == 0) {
    // mkdir's mode passes through the umask; the folder gets the board's
    // access as it is (O_NOFOLLOW: what was made is a folder, not a link
    // put in its place since).
    const int fd = env.Open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
    const bool ok =
        fd >= 0 && env.ChangeAccess(fd, access.dir_mode, access.group) == 0;
    const int code = errno;
    if (fd >= 0) env.Close(fd);
    if (ok) return true;
    errno = code;
    Fail(error, "cannot make folder " + path);
    return false;
  }
  const int code = errno;
  if (code == EEXIST && IsDirectory(path)) return true;
  errno = code;
  Fail(error, "cannot make folder " + path);
  return false;
}

bool RemoveFile(const std::string& path, FileError& error) {
  if (CurrentEnv().Remove(path) == 0) return true;
  Fail(error, "cannot remove " + path);
  return false;
}

bool RenameFile(const std::string& from, const std::string& to,
                FileError& error) {
  if (CurrentEnv().Rename(from, to) == 0) return true;
  Fail(error, "cannot rename " + from + " to " + to);
  return false;
}

}  // namespace nuvarion::platform
