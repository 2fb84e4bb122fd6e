// Serial numbers for the MSGIDs of this board (the "serial" half of
// "<address> <serial>"), unique across all areas and nodes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace nuvarion::board {

// Takes the next serial from the 4-byte counter file at `path` (created when
// missing), under an fcntl write lock on the file so that nodes never draw
// the same one; the lock is waited for as `wait` allows. The serial
// never falls behind the clock (seconds since 1970), so a lost counter file
// does not bring old serials back.
// False with a one-line reason when the file cannot be read or written.
bool NextMsgIdSerial(const std::string& path, uint32_t& serial,
                     std::string& error, const platform::LockWait& wait = {});

}  // namespace nuvarion::board
