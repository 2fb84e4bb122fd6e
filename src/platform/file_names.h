// Questions and changes about names on disk, through CurrentEnv() so that a
// test's MemoryEnv or FaultInjectingEnv sees them. POSIX paths (use
// platform/dos_path.h to resolve DOS-style ones first).
//
// The calls that change something fill a FileError in the file layer's form
// ("cannot create PATH: reason") and leave errno set to its code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace nuvarion::platform {

// True when `path` names a folder (links followed).
bool IsDirectory(const std::string& path);

// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);

// True when both names exist and denote one file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// mkdir(2); a folder already there by that name is success, anything else
// there is EEXIST. "cannot create PATH: reason".
bool MakeDirectory(const std::string& path, mode_t mode, FileError& error);

// unlink(2). "cannot remove PATH: reason".
bool RemoveFile(const std::string& path, FileError& error);

// rename(2), replacing `to` atomically. "cannot rename FROM to TO: reason".
bool RenameFile(const std::string& from, const std::string& to,
                FileError& error);

// Seconds since the epoch of the last change, or -1 when `path` cannot be
// stat'ed.
std::int64_t ModifiedTime(const std::string& path);

}  // namespace nuvarion::platform
