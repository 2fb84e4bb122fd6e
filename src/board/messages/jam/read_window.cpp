#include "board/messages/jam/read_window.h"

#include <cerrno>

namespace nuvarion::board::jam {

bool ReadWindow::Get(const platform::File& file, off_t offset, size_t size,
                     std::string_view& out, platform::FileError& error) {
  if (offset < start_ || offset + static_cast<off_t>(size) >
                             start_ + static_cast<off_t>(filled_)) {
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
  }
  out = std::string_view(buffer_.data() + (offset - start_), size);
  return true;
}

}  // namespace nuvarion::board::jam
