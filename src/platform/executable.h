// Can the board start this file as a program: a regular file (links
// followed) that the board may execute. Asked before a module, a door or
// DIALCHEK is named to the caller or the sysop as runnable.
#pragma once

#include <string>

namespace nuvarion::platform {

bool IsExecutableFile(const std::string& path);

}  // namespace nuvarion::platform
