// The bad-mail folder: a post the board could not store is kept there, so
// nothing a caller or the module wrote is lost.
#pragma once

#include <string>

namespace nuvarion::board {

// Writes `contents` to a new file in `dir` (made when missing) under a name
// no other node can take at the same time, ending in `extension`. True with
// the file's path; false with a one-line reason.
bool KeepBadMail(const std::string& dir, const std::string& contents,
                 std::string& path, std::string& error,
                 const char* extension = ".msg");

}  // namespace nuvarion::board
