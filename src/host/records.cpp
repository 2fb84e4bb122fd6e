#include "host/records.h"

#include <algorithm>
#include <cstring>

namespace nuvarion::host {

uint16_t GetU16(const uint8_t* base, size_t offset) {
  return static_cast<uint16_t>(base[offset] | (base[offset + 1] << 8));
}

void PutU16(uint8_t* base, size_t offset, uint16_t value) {
  base[offset] = static_cast<uint8_t>(value & 0xFF);
  base[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::string GetText(const uint8_t* base, size_t offset, size_t width) {
  const char* start = reinterpret_cast<const char*>(base + offset);
  size_t n = 0;
  while (n < width && start[n] != '\0') ++n;
  return std::string(start, n);
}

void PutText(uint8_t* base, size_t offset, size_t width,
             std::string_view text) {
  if (width == 0) return;
  size_t n = std::min(text.size(), width - 1);
  std::memcpy(base + offset, text.data(), n);
  std::memset(base + offset + n, 0, width - n);
}

uint32_t UserRecord::Long(size_t offset) const {
  return static_cast<uint32_t>(GetU16(data(), offset)) |
         (static_cast<uint32_t>(GetU16(data(), offset + 2)) << 16);
}

void UserRecord::SetLong(size_t offset, uint32_t value) {
  PutU16(data(), offset, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(data(), offset + 2, static_cast<uint16_t>(value >> 16));
}

NetAddress NetAddress::FromBytes(const uint8_t* bytes) {
  NetAddress a;
  a.zone = GetU16(bytes, 0);
  a.net = GetU16(bytes, 2);
  a.node = GetU16(bytes, 4);
  a.point = GetU16(bytes, 6);
  return a;
}

}  // namespace nuvarion::host
