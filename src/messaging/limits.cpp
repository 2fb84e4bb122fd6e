#include "messaging/limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

static_assert(std::tuple_size_v<decltype(Module::LimitsRecord)> ==
              kLimitsRecordSize);

namespace {

// Read in large blocks of whole records: a welcome text may hold a ~T or ~K
// on every line, and each one scans the file from the start.
constexpr size_t kBlockRecords = 2048;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The name as written is the usual case and costs one system call; the
// letter-case match is tried only when it does not exist.
int OpenLimitsFile() {
  const std::string name = HostSystemDir() + kLimitsFileName;
  int fd = ::open(platform::ToPosix(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(platform::ResolveExisting(name).c_str(), O_RDONLY | O_CLOEXEC);
  }
  return fd;
}

}  // namespace

bool FindLevelLimits(Module& m) {
  Fd file(OpenLimitsFile());
  if (file.get() < 0) return false;
  // The level word, little-endian, compared byte by byte in the scan.
  const uint16_t level = static_cast<uint16_t>(CurrentUser().Level());
  const uint8_t low = static_cast<uint8_t>(level & 0xFF);
  const uint8_t high = static_cast<uint8_t>(level >> 8);
  uint8_t block[kBlockRecords * kLimitsRecordSize];
  size_t have = 0;  // bytes in block; after a scan, a record's fragment at most
  for (;;) {
    const ssize_t n = ::read(file.get(), block + have, sizeof block - have);
    if (n < 0 && errno == EINTR) continue;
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
