// A new folder of a name nobody has, as mkdtemp(3) makes it, through the
// Env: for the demo board laid out when no folder is named.
#pragma once

#include <string>

#include "platform/file.h"

namespace nuvarion::platform {

// PREFIX followed by six letters and digits, made with mode 0700. "" with
// `error` (its code errno's) when no such folder can be made.
std::string MakeTemporaryFolder(const std::string& prefix, FileError& error);

}  // namespace nuvarion::platform
