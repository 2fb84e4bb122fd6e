#include "board/common/ftn_address.h"

#include "platform/file.h"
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

bool ReadAkas(const std::string& path, std::vector<host::NetAddress>& out,
              std::string& error) {
  std::string bytes;
  platform::FileError file_error;
  if (!platform::ReadWholeFile(path, bytes, file_error)) {
    error = file_error.text;
    return false;
  }
  out.clear();
  for (size_t at = 0; at + host::NetAddress::kSize <= bytes.size();
       at += host::NetAddress::kSize) {
    const host::NetAddress a = host::NetAddress::FromBytes(
        reinterpret_cast<const uint8_t*>(bytes.data() + at));
    if (a != host::NetAddress{}) out.push_back(a);
  }
  if (out.empty()) {
    error = path + " holds no address";
    return false;
  }
  return true;
}

namespace {

// A decimal number up to 65535 at the front of `text`, taken off it.
bool TakeNumber(std::string_view& text, uint16_t& out) {
  size_t i = 0;
  unsigned long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 6) {
    value = value * 10 + static_cast<unsigned long>(text[i] - '0');
    ++i;
  }
  if (i == 0 || value > 65535) return false;
  out = static_cast<uint16_t>(value);
  text.remove_prefix(i);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParseNetAddress(std::string_view text, host::NetAddress& out) {
  if (const size_t at = text.find('@'); at != std::string_view::npos)
    text = text.substr(0, at);
  host::NetAddress a;
  if (!TakeNumber(text, a.zone) || !TakeChar(text, ':') ||
      !TakeNumber(text, a.net) || !TakeChar(text, '/') ||
      !TakeNumber(text, a.node))
    return false;
  if (TakeChar(text, '.') && !TakeNumber(text, a.point)) return false;
  if (!text.empty() || a.zone == 0 || a.net == 0) return false;
  out = a;
  return true;
}

}  // namespace nuvarion::board
