#include "board/messages/jam/receiver_index.h"

#include <algorithm>

#include "board/messages/jam/jam_format.h"

namespace nuvarion::board::jam {
namespace {

// Entries read at once from the end: a small first block, as the message
// looked for is most often among the newest, then blocks that double up to
// one system call for 8192 entries.
constexpr size_t kFirstBlockEntries = 256;
constexpr size_t kMaxBlockEntries = 8192;

}  // namespace

bool ReceiverIndex::Open(const std::string& base_path, std::string& error) {
  platform::FileError failed;
  jdx_ = platform::OpenForReading(base_path + ".jdx", failed);
  if (!jdx_.is_open()) {
    error = failed.text;
    return false;
  }
  const off_t size = platform::SizeOf(jdx_, failed);
  if (size < 0) {
    error = failed.text;
    return false;
  }
  // A last entry a writer is still writing is left out.
  next_ = static_cast<size_t>(size) / kIndexRecordSize;
  block_.clear();
  block_start_ = next_;
  block_entries_ = kFirstBlockEntries;
  return true;
}

bool ReceiverIndex::Previous(uint32_t to_crc, size_t& position,
                             std::string& error) {
  error.clear();
  while (next_ > 0) {
    if (next_ <= block_start_) {
      const size_t first = next_ - std::min(next_, block_entries_);
      block_entries_ = std::min(block_entries_ * 2, kMaxBlockEntries);
      platform::FileError failed;
      if (!platform::ReadExactly(
              jdx_, static_cast<off_t>(first * kIndexRecordSize),
              (next_ - first) * kIndexRecordSize, block_, failed)) {
        error = failed.text;
        return false;
      }
      block_start_ = first;
    }
    const size_t at = --next_;
    const IndexRecord r = DecodeIndexRecord(reinterpret_cast<const uint8_t*>(
        block_.data() + (at - block_start_) * kIndexRecordSize));
    if (r.to_crc == to_crc && !r.IsEmpty()) {
      position = at;
      return true;
    }
  }
  return false;
}

}  // namespace nuvarion::board::jam
