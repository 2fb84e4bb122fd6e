// Adds packed messages to a packet on disk: a new one, or one already
// waiting in the outbound (its closing 0 is written over). The caller holds
// the outbound's .bsy lock for the node, so no mailer sends the packet
// while it grows.
#pragma once

#include <sys/types.h>

#include <string>

#include "board/ftn/packet_format.h"
#include "platform/file.h"

namespace nuvarion::board::ftn {

class PacketWriter {
 public:
  PacketWriter() = default;
  // A writer that was not finished puts the file back as it was: a new
  // packet is removed, a packet added to is cut back to its old end.
  ~PacketWriter();
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  // False with a one-line reason when the file cannot be made or is there
  // but is no packet that ends with its closing 0.
  bool Open(const std::string& path, const PacketHeader& header,
            std::string& error);
  // Buffered; written out in blocks.
  bool Add(const PackedMessage& message, std::string& error);
  // Writes the rest and the closing 0 and flushes the file to disk.
  bool Finish(std::string& error);

  const std::string& path() const { return path_; }
  size_t count() const { return count_; }

 private:
  bool Flush(std::string& error);
  void Undo();

  std::string path_;
  platform::File file_;
  bool created_ = false;
  bool finished_ = false;
  off_t old_size_ = 0;
  off_t at_ = 0;  // where the next bytes go
  std::string buffer_;
  size_t count_ = 0;
};

}  // namespace nuvarion::board::ftn
