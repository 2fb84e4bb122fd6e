// Questions about a name itself, a symbolic link not followed: for the
// board's clean-up, which must never remove or read through a link the
// sysop put in place of a file the board made.
#pragma once

#include <string>

#include "platform/env.h"

namespace nuvarion::platform {

// What the name itself denotes (lstat): a symbolic link is kind kOther;
// kind kNone when nothing is there.
FileInfo NameStatOf(const std::string& path);

// A regular file by this very name, not a link to one.
bool IsPlainFile(const std::string& path);

// Anything by this name, a dangling link included.
bool NameTaken(const std::string& path);

}  // namespace nuvarion::platform
