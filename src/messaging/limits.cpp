#include "messaging/limits.h"

#include <cstdio>
#include <memory>
#include <string>

#include "host/host.h"
#include "platform/dos_path.h"

namespace nuvarion {

using namespace host;

static_assert(std::tuple_size_v<decltype(Module::LimitsRecord)> ==
              kLimitsRecordSize);

namespace {

constexpr size_t kLevelOffset = 0;
constexpr size_t kLimitTOffset = 2;
constexpr size_t kLimitKOffset = 4;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool FindLevelLimits(Module& m) {
  const std::string path =
      platform::ResolveExisting(HostSystemDir() + "LIMITS.PRO");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  const uint16_t level = static_cast<uint16_t>(CurrentUser().Level());
  uint8_t* record = m.LimitsRecord.data();
  // A short read (the end, a trailing fragment, an error) ends the search.
  while (std::fread(record, 1, kLimitsRecordSize, file.get()) ==
         kLimitsRecordSize) {
    if (GetU16(record, kLevelOffset) == level) return true;
  }
  return false;
}

int16_t LimitT(const Module& m) {
  return static_cast<int16_t>(GetU16(m.LimitsRecord.data(), kLimitTOffset));
}

int16_t LimitK(const Module& m) {
  return static_cast<int16_t>(GetU16(m.LimitsRecord.data(), kLimitKOffset));
}

}  // namespace nuvarion
