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
           std::string_view& out, platform::FileError& error) {
    if (!Holds(offset, size) && !Fill(file, offset, size, error)) return false;
    out = std::string_view(buffer_.data() + (offset - start_), size);
    return true;
  }

  // The same, but `out` holds all the window has from `offset` on: at least
  // `size` bytes, often more, so that a record whose length its first bytes
  // give is mostly read with one call.
  bool GetFrom(const platform::File& file, off_t offset, size_t size,
               std::string_view& out, platform::FileError& error) {
    if (!Holds(offset, size) && !Fill(file, offset, size, error)) return false;
    const size_t at = static_cast<size_t>(offset - start_);
    out = std::string_view(buffer_.data() + at, filled_ - at);
    return true;
  }

 private:
  bool Holds(off_t offset, size_t size) const {
    return offset >= start_ && offset + static_cast<off_t>(size) <=
                                   start_ + static_cast<off_t>(filled_);
  }
  // Reads the window from `offset` on: false when fewer than `size` bytes
  // are there.
  bool Fill(const platform::File& file, off_t offset, size_t size,
            platform::FileError& error);

  size_t window_;
  std::string buffer_;
  off_t start_ = 0;
  size_t filled_ = 0;
};

}  // namespace nuvarion::board::jam
