// Questions about a name itself, a symbolic link not followed: for the
// board's clean-up, which must never remove or read through a link the
// sysop put in place of a file the board made.
#pragma once

#include <string>

#include "platform/env.h"

namespace nuvarion::platform {

// What the name itself denotes: a symbolic link is kind kOther; kind kNone
// when nothing is there. The Env stats through links, so the POSIX Env is
// asked with lstat(2) here; any other Env (the in-memory one holds no
// links) answers through its Stat.
FileInfo NameStatOf(const std::string& path);

// A regular file by this very name, not a link to one.
bool IsPlainFile(const std::string& path);

// Anything by this name, a dangling link included.
bool NameTaken(const std::string& path);

}  // namespace nuvarion::platform
