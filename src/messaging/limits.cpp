#include "messaging/limits.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace nuvarion {

using namespace host;

static_assert(std::tuple_size_v<decltype(Module::LimitsRecord)> ==
              kLimitsRecordSize);

namespace {

// Read in large blocks of whole records: a welcome text may hold a ~T or ~K
// on every line, and each one scans the file from the start.
constexpr size_t kBlockRecords = 2048;

// The name as written is the usual case and costs one system call; the
// letter-case match is tried only when it does not exist.
platform::File OpenLimitsFile() {
  const std::string name = HostSystemDir() + kLimitsFileName;
  platform::FileError error;
  platform::File file =
      platform::OpenForReading(platform::ToPosix(name), error);
  if (!file.is_open() && error.code == ENOENT) {
    file = platform::OpenForReading(platform::ResolveExisting(name), error);
  }
  return file;
}

}  // namespace

bool FindLevelLimits(Module& m) {
  const platform::File file = OpenLimitsFile();
  if (!file.is_open()) return false;
  // The level word, little-endian, compared byte by byte in the scan.
  const uint16_t level = static_cast<uint16_t>(CurrentUser().Level());
  const uint8_t low = static_cast<uint8_t>(level & 0xFF);
  const uint8_t high = static_cast<uint8_t>(level >> 8);
  uint8_t block[kBlockRecords * kLimitsRecordSize];
  size_t have = 0;  // bytes in block; after a scan, a record's fragment at most
  for (;;) {
    platform::FileError error;
    const ssize_t n =
        platform::ReadSome(file, block + have, sizeof block - have, error);
    // The end, an error or a trailing fragment ends the search.
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
    const size_t whole = have - have % kLimitsRecordSize;
    for (size_t at = 0; at < whole; at += kLimitsRecordSize) {
      const uint8_t* record = block + at + kLimitsLevelOffset;
      if (record[0] == low && record[1] == high) {
        std::memcpy(m.LimitsRecord.data(), block + at, kLimitsRecordSize);
        return true;
      }
    }
    std::memmove(block, block + whole, have - whole);
    have -= whole;
  }
}

int16_t LimitT(const Module& m) {
  return static_cast<int16_t>(GetU16(m.LimitsRecord.data(), kLimitsTOffset));
}

int16_t LimitK(const Module& m) {
  return static_cast<int16_t>(GetU16(m.LimitsRecord.data(), kLimitsKOffset));
}

}  // namespace nuvarion
