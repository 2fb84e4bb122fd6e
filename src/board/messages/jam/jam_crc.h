// The CRC-32 that JAM keeps of names and message ids: reflected polynomial
// EDB88320, start FFFFFFFF, no final inversion, and the bytes A-Z lower-cased
// before they are fed in (every other byte as it is).
#pragma once

#include <cstdint>
#include <string_view>

namespace nuvarion::board::jam {

uint32_t JamCrc(std::string_view bytes);

}  // namespace nuvarion::board::jam
