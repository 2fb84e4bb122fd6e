#include "board/common/ftn_address.h"

#include "platform/text_file.h"

namespace nuvarion::board {

std::string FormatNetAddress(const host::NetAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                  std::to_string(a.node);
  if (a.point != 0) {
    s += '.';
    s += std::to_string(a.point);
  }
  return s;
}

bool ReadFirstAka(const std::string& path, host::NetAddress& out,
                  std::string& error) {
  uint8_t record[host::NetAddress::kSize];
  long n = platform::ReadBinaryPrefix(path, record, sizeof record);
  if (n < 0) {
    error = "cannot read " + path;
    return false;
  }
  if (n < static_cast<long>(sizeof record)) {
    error = path + " holds no address";
    return false;
  }
  out = host::NetAddress::FromBytes(record);
  return true;
}

}  // namespace nuvarion::board
