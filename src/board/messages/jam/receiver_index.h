// Finding the messages to one name through the index (.jdx), which holds for
// every message the JAM CRC of its receiver's name (jam_crc.h): read from
// the end, 8 bytes a message, with no header read and no lock held, so that
// a caller's logon costs the same on a base of a million messages as on an
// empty one, and keeps no writer waiting.
//
// Contract: positions are the index's own (BaseReader's); a position found
// here is a candidate only. The index is read without the base's lock, as
// a writer may be appending meanwhile (a half-written last entry is not
// read) or a JAM tool packing the base: the caller reads the header at the
// position under the lock (BaseReader) and checks the name there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace nuvarion::board::jam {

class ReceiverIndex {
 public:
  // False with a one-line reason when .jdx cannot be read.
  bool Open(const std::string& base_path, std::string& error);

  // The next position before the last one found (the first call: from the
  // end) whose entry carries `to_crc`; false when there is none left, or
  // with `error` set when the index cannot be read.
  bool Previous(uint32_t to_crc, size_t& position, std::string& error);

 private:
  platform::File jdx_;
  size_t next_ = 0;  // positions below this are still to be looked at
  std::string block_;
  size_t block_start_ = 0;    // the position of block_'s first entry
  size_t block_entries_ = 0;  // how many the next block reads
};

}  // namespace nuvarion::board::jam
