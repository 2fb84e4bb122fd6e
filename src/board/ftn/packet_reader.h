// Reads a packet forward, one packed message at a time, through one buffer:
// a packet of any size costs a system call per 64 KiB and holds one message
// in memory.
#pragma once

#include <sys/types.h>

#include <string>

#include "board/ftn/packet_format.h"
#include "platform/file.h"

namespace nuvarion::board::ftn {

// The longest message text a packet may carry here; a longer one makes the
// packet malformed rather than a reason to hold it all in memory.
constexpr size_t kTextMax = 16 * 1024 * 1024;

class PacketReader {
 public:
  enum class Next { kMessage, kEnd, kBad };

  // Opens the packet and reads its header; false with a one-line reason
  // ("cannot open ...", "it is no Type-2 packet ...").
  bool Open(const std::string& path, std::string& error);
  const PacketHeader& header() const { return header_; }

  // The next message; kEnd at the packet's closing 0; kBad with a reason
  // that gives the byte where it went wrong when the packet is cut short
  // or holds something other than a packed message.
  Next Read(PackedMessage& out, std::string& error);

 private:
  // At least `need` bytes after pos_ in the buffer, unless the file ends.
  bool Fill(size_t need, std::string& error);
  bool ReadString(size_t limit, const char* what, std::string& out,
                  std::string& error);
  off_t Offset() const { return consumed_ + static_cast<off_t>(pos_); }

  platform::File file_;
  PacketHeader header_;
  std::string buffer_;
  size_t pos_ = 0;
  off_t consumed_ = 0;  // file bytes dropped from the buffer's front
  bool eof_ = false;
};

}  // namespace nuvarion::board::ftn
