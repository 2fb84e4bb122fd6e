// Reads a file forward through one buffer: a run of reads at rising offsets,
// as a reader walking a base's index, headers or texts in order makes them,
// costs one system call per window instead of one per read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace nuvarion::board::jam {

class ReadWindow {
 public:
  explicit ReadWindow(size_t window) : window_(window) {}

  // The `size` bytes at `offset` of `file`, valid until the next call. False
  // with `error` when the file ends before them or cannot be read.
  bool Get(const platform::File& file, off_t offset, size_t size,
           std::string_view& out, platform::FileError& error);

 private:
  size_t window_;
  std::string buffer_;
  off_t start_ = 0;
  size_t filled_ = 0;
};

}  // namespace nuvarion::board::jam
