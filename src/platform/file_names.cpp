#include "platform/file_names.h"

#include <cerrno>
#include <cstring>

#include "platform/env.h"

namespace nuvarion::platform {
namespace {

bool Fail(FileError& error, const std::string& text, int code) {
  error.code = code;
  error.text = text + ": " + std::strerror(code);
  errno = code;
  return false;
}

FileKind KindAt(const std::string& path) {
  FileInfo info;
  if (CurrentEnv().Stat(path, info) != 0) return FileKind::kNone;
  return info.kind;
}

}  // namespace

bool IsDirectory(const std::string& path) {
  return KindAt(path) == FileKind::kDirectory;
}

bool IsRegularFile(const std::string& path) {
  return KindAt(path) == FileKind::kRegular;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileInfo x;
  FileInfo y;
  return CurrentEnv().Stat(a, x) == 0 && CurrentEnv().Stat(b, y) == 0 &&
         x.device == y.device && x.inode == y.inode;
}

bool MakeDirectory(const std::string& path, mode_t mode, FileError& error) {
  if (CurrentEnv().MakeDir(path, mode) == 0) return true;
  const int code = errno;
  if (code == EEXIST && IsDirectory(path)) return true;
  return Fail(error, "cannot create " + path, code);
}

bool RemoveFile(const std::string& path, FileError& error) {
  if (CurrentEnv().Remove(path) == 0) return true;
  return Fail(error, "cannot remove " + path, errno);
}

bool RenameFile(const std::string& from, const std::string& to,
                FileError& error) {
  if (CurrentEnv().Rename(from, to) == 0) return true;
  return Fail(error, "cannot rename " + from + " to " + to, errno);
}

std::int64_t ModifiedTime(const std::string& path) {
  FileInfo info;
  if (CurrentEnv().Stat(path, info) != 0) return -1;
  return info.modified;
}

}  // namespace nuvarion::platform
