#include "board/messages/echo_lines.h"

#include "board/common/ftn_address.h"

namespace nuvarion::board {

std::string TearAndOrigin(const AreaConfig& area,
                          const host::NetAddress& address) {
  constexpr size_t kLineMax = 79;
  const std::string tail = " (" + FormatNetAddress(address) + ")";
  std::string text = area.origin.empty() ? area.name : area.origin;
  const std::string head = " * Origin: ";
  if (head.size() + text.size() + tail.size() > kLineMax)
    text.resize(kLineMax - std::min(kLineMax, head.size() + tail.size()));
  return std::string("--- ") + kTearProgram + "\r" + head + text + tail + "\r";
}

}  // namespace nuvarion::board
