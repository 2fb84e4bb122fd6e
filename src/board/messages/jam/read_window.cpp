#include "board/messages/jam/read_window.h"

#include <cerrno>

namespace nuvarion::board::jam {

bool ReadWindow::Fill(const platform::File& file, off_t offset, size_t size,
                      platform::FileError& error) {
  const size_t want = size > window_ ? size : window_;
  if (buffer_.size() < want) buffer_.resize(want);
  const ssize_t got =
      platform::ReadUpTo(file, offset, buffer_.data(), want, error);
  if (got < 0) {
    filled_ = 0;
    return false;
  }
  start_ = offset;
  filled_ = static_cast<size_t>(got);
  if (filled_ < size) {
    error.code = EIO;
    error.text = file.path() + " ends before byte " +
                 std::to_string(offset + static_cast<off_t>(size));
    return false;
  }
  return true;
}

}  // namespace nuvarion::board::jam
