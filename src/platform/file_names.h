// Questions and changes by name, for the code that is not about a file's
// content: is there a folder here, are these two names one file, make a
// folder, remove or rename a file. Every one goes through CurrentEnv().
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/file_access.h"

namespace nuvarion::platform {

// What the name denotes, links followed; kind kNone when nothing (or the
// name cannot be reached).
FileInfo StatOf(const std::string& path);

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// True when both names reach the same file (device and inode).
bool SameFile(const std::string& a, const std::string& b);

// Seconds since the epoch of the last change; -1 when the name denotes
// nothing.
std::int64_t ModifiedTime(const std::string& path);

// The absolute name with links and "." and ".." resolved (realpath); ""
// with errno set when the name cannot be reached.
std::string RealPathOf(const std::string& path);

// The working directory, or "" when it cannot be had.
std::string CurrentDirectory();

// Makes a folder, with CurrentCreationAccess() (platform/file_access.h)
// whatever the umask; one that is there already is no error (and keeps its
// access). Text: "cannot make folder PATH: reason".
bool MakeDirectory(const std::string& path, FileError& error);

// unlink(2). Text: "cannot remove PATH: reason".
bool RemoveFile(const std::string& path, FileError& error);

// rename(2). Text: "cannot rename FROM to TO: reason".
bool RenameFile(const std::string& from, const std::string& to,
                FileError& error);

}  // namespace nuvarion::platform
