// FidoNet packets as FTS-0001 lays them out, with the Type-2+ header of
// FSC-0048: a 58-byte header, packed messages one after another, and a
// 16-bit 0 at the end. Every integer is 16-bit little-endian; records are
// written and read field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/records.h"

namespace nuvarion::board::ftn {

constexpr size_t kPacketHeaderSize = 58;
constexpr size_t kPasswordSize = 8;
// The fixed part of a packed message before its DateTime.
constexpr size_t kPackedHeadSize = 14;
constexpr size_t kDateTimeSize = 20;  // "DD Mon YY  HH:MM:SS" and a NUL
// The most bytes of a name and a subject, the NUL not counted.
constexpr size_t kNameMax = 35;
constexpr size_t kSubjectMax = 71;

// Attribute bits of a packed message that a tosser keeps (FTS-0001).
namespace packed_attribute {
constexpr uint16_t kPrivate = 0x0001;
constexpr uint16_t kCrash = 0x0002;
}  // namespace packed_attribute

struct PacketHeader {
  host::NetAddress orig, dest;
  // The time the packet was made: month 0-11 as the packet keeps it.
  uint16_t year = 0, month = 0, day = 1, hour = 0, minute = 0, second = 0;
  std::string password;   // up to 8 bytes
  bool type2plus = true;  // false: a plain Type-2 header (zones, no points)
};

std::string EncodePacketHeader(const PacketHeader& header);
// False with a one-line reason when the bytes are no Type-2 header.
bool DecodePacketHeader(std::string_view bytes, PacketHeader& out,
                        std::string& error);

struct PackedMessage {
  uint16_t orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0;
  uint16_t attribute = 0, cost = 0;
  std::string date_time;  // 19 characters, "DD Mon YY  HH:MM:SS"
  std::string to, from, subject;
  std::string text;  // lines end in CR; kludge lines begin with 0x01
};

// Appends the message to `out`; names and subject are cut to their limits,
// a NUL inside any field ends it there.
void AppendPackedMessage(std::string& out, const PackedMessage& message);

// The DateTime of a JAM stamp (seconds since 1970 of the local time).
std::string FtsDateTime(uint32_t stamp);
// The JAM stamp of a DateTime; false when it is not one.
bool ParseFtsDateTime(std::string_view text, uint32_t& stamp);

}  // namespace nuvarion::board::ftn
