#include "board/users/record_file.h"

#include <cstring>
#include <vector>

#include "board/common/year_bytes.h"
#include "platform/file.h"

namespace nuvarion::board {
namespace {

constexpr size_t kRecordsPerBlock = 256;

}  // namespace

host::UserRecord RecordFromFile(const uint8_t* bytes, bool& converted) {
  host::UserRecord record;
  std::memcpy(record.data(), bytes, host::UserRecord::kSize);
  converted = ConvertToTwoDigitYears(record);
  return record;
}

bool ReadRecordFile(const std::string& path,
                    const std::function<bool(const host::UserRecord&)>& each,
                    size_t& fragment, std::string& error, size_t* converted) {
  fragment = 0;
  platform::FileError failed;
  const platform::File file = platform::OpenForReading(path, failed);
  if (!file.is_open()) {
    error = failed.text;
    return false;
  }
  std::vector<uint8_t> block(kRecordsPerBlock * host::UserRecord::kSize);
  off_t offset = 0;
  for (;;) {
    const ssize_t got =
        platform::ReadUpTo(file, offset, block.data(), block.size(), failed);
    if (got < 0) {
      error = failed.text;
      return false;
    }
    const size_t whole = static_cast<size_t>(got) / host::UserRecord::kSize;
    for (size_t i = 0; i < whole; ++i) {
      bool changed = false;
      const host::UserRecord record =
          RecordFromFile(block.data() + i * host::UserRecord::kSize, changed);
      if (changed && converted != nullptr) ++*converted;
      if (!each(record)) return true;
    }
    if (static_cast<size_t>(got) < block.size()) {
      fragment = static_cast<size_t>(got) % host::UserRecord::kSize;
      return true;
    }
    offset += got;
  }
}

}  // namespace nuvarion::board
