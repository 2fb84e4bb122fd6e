#include "board/ftn/packet_reader.h"

#include <cstring>

namespace nuvarion::board::ftn {
namespace {

constexpr size_t kBlock = 64 * 1024;

uint16_t Get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) |
                               static_cast<uint8_t>(p[1]) << 8);
}

}  // namespace

bool PacketReader::Open(const std::string& path, std::string& error) {
  platform::FileError file_error;
  file_ = platform::OpenForReading(path, file_error);
  if (!file_.is_open()) {
    error = file_error.text;
    return false;
  }
  if (!Fill(kPacketHeaderSize, error)) return false;
  if (!DecodePacketHeader(std::string_view(buffer_).substr(pos_), header_,
                          error))
    return false;
  pos_ += kPacketHeaderSize;
  return true;
}

bool PacketReader::Fill(size_t need, std::string& error) {
  while (buffer_.size() - pos_ < need && !eof_) {
    if (pos_ > 0) {
      buffer_.erase(0, pos_);
      consumed_ += static_cast<off_t>(pos_);
      pos_ = 0;
    }
    const size_t had = buffer_.size();
    buffer_.resize(had + std::max(kBlock, need));
    platform::FileError file_error;
    const ssize_t got = platform::ReadSome(file_, buffer_.data() + had,
                                           buffer_.size() - had, file_error);
    if (got < 0) {
      buffer_.resize(had);
      error = file_error.text;
      return false;
    }
    buffer_.resize(had + static_cast<size_t>(got));
    if (got == 0) eof_ = true;
  }
  if (buffer_.size() - pos_ < need) {
    error =
        "it is cut short at byte " +
        std::to_string(Offset() + static_cast<off_t>(buffer_.size() - pos_));
    return false;
  }
  return true;
}

bool PacketReader::ReadString(size_t limit, const char* what, std::string& out,
                              std::string& error) {
  size_t scanned = 0;
  for (;;) {
    const size_t have = buffer_.size() - pos_;
    const void* nul =
        have > scanned
            ? std::memchr(buffer_.data() + pos_ + scanned, '\0', have - scanned)
            : nullptr;
    if (nul != nullptr) {
      const size_t len = static_cast<size_t>(static_cast<const char*>(nul) -
                                             (buffer_.data() + pos_));
      if (len > limit) break;
      out.assign(buffer_.data() + pos_, len);
      pos_ += len + 1;
      return true;
    }
    if (have > limit) break;
    scanned = have;
    if (eof_) return Fill(have + 1, error);  // says where it is cut short
    if (!Fill(have + 1, error)) return false;
  }
  error = std::string("its ") + what + " at byte " + std::to_string(Offset()) +
          " runs past " + std::to_string(limit) + " bytes";
  return false;
}

PacketReader::Next PacketReader::Read(PackedMessage& m, std::string& error) {
  if (!Fill(2, error)) return Next::kBad;
  const uint16_t type = Get16(buffer_.data() + pos_);
  if (type == 0) return Next::kEnd;
  if (type != 2) {
    error = "it holds no packed message at byte " + std::to_string(Offset()) +
            " (type " + std::to_string(type) + ")";
    return Next::kBad;
  }
  if (!Fill(kPackedHeadSize + kDateTimeSize, error)) return Next::kBad;
  const char* p = buffer_.data() + pos_;
  m.orig_node = Get16(p + 2);
  m.dest_node = Get16(p + 4);
  m.orig_net = Get16(p + 6);
  m.dest_net = Get16(p + 8);
  m.attribute = Get16(p + 10);
  m.cost = Get16(p + 12);
  const std::string_view date(p + kPackedHeadSize, kDateTimeSize);
  m.date_time =
      std::string(date.substr(0, std::min(date.find('\0'), kDateTimeSize - 1)));
  pos_ += kPackedHeadSize + kDateTimeSize;
  if (!ReadString(kNameMax, "To", m.to, error) ||
      !ReadString(kNameMax, "From", m.from, error) ||
      !ReadString(kSubjectMax, "Subject", m.subject, error) ||
      !ReadString(kTextMax, "text", m.text, error))
    return Next::kBad;
  return Next::kMessage;
}

}  // namespace nuvarion::board::ftn
