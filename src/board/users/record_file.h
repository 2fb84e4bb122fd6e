// Files of 1024-byte user records, one after another with nothing between:
// the users.dat of earlier versions of the board and the .usr files the
// board keeps in its bad-mail folder when the user base refuses a save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/records.h"

namespace nuvarion::board {

// The one place where a record read from such a file becomes a record of
// the user base: whatever an older layout needs converting is done here
// (years counted from 1900 become two-digit years, board/common/year_bytes.h).
// `converted` says whether anything was.
host::UserRecord RecordFromFile(const uint8_t* bytes, bool& converted);

// Reads `path` (a regular file) a block at a time and calls `each` with
// every whole record, in file order, until it returns false. `fragment` is
// the count of bytes after the last whole record (0 for a whole file).
// False with a one-line reason when the file cannot be read. `converted`,
// when given, counts the records RecordFromFile converted.
bool ReadRecordFile(const std::string& path,
                    const std::function<bool(const host::UserRecord&)>& each,
                    size_t& fragment, std::string& error,
                    size_t* converted = nullptr);

}  // namespace nuvarion::board
