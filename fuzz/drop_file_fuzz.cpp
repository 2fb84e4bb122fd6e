// The drop-file reader on arbitrary bytes: DOOR32.SYS, DOOR.SYS and
// DORINFO1.DEF are written by another board's software, so any text must
// end in a caller or in a reason, and a caller read must be one the board
// can act on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/programs/drop_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nuvarion::board::DoorCaller caller;
  std::string error;
  if (nuvarion::board::ParseDropFile(text, caller, error)) {
    // A name goes into a caller's record (35 bytes and a zero) and onto
    // the screen: never empty, never longer, never a control byte.
    for (const std::string* n : {&caller.name, &caller.real_name}) {
      if (n->size() > 35) std::abort();
      for (const char c : *n) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) std::abort();
      }
    }
    if (caller.name.empty()) std::abort();
    if (caller.telnet_socket != (caller.socket_fd >= 0)) std::abort();
    if (nuvarion::board::DropFileKindName(caller.kind) == nullptr) std::abort();
  } else if (error.empty() || error.find('\n') != std::string::npos) {
    std::abort();  // every refusal says why, in one line
  }
  return 0;
}
