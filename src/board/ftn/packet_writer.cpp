#include "board/ftn/packet_writer.h"

#include <fcntl.h>

#include "platform/env.h"
#include "platform/file_names.h"

namespace nuvarion::board::ftn {
namespace {

constexpr size_t kFlushAt = 256 * 1024;

}  // namespace

PacketWriter::~PacketWriter() {
  if (file_.is_open() && !finished_) Undo();
}

void PacketWriter::Undo() {
  platform::FileError ignored;
  if (created_) {
    file_.Close(ignored);
    platform::RemoveFile(path_, ignored);
    return;
  }
  platform::CurrentEnv().Truncate(file_.fd(), old_size_);
  platform::WriteAt(file_, old_size_ - 2, std::string_view("\0\0", 2), ignored);
  file_.Close(ignored);
}

bool PacketWriter::Open(const std::string& path, const PacketHeader& header,
                        std::string& error) {
  path_ = path;
  platform::FileError file_error;
  file_ = platform::OpenForUpdate(path, O_CREAT | O_EXCL, file_error);
  if (file_.is_open()) {
    created_ = true;
    buffer_ = EncodePacketHeader(header);
    return true;
  }
  file_ = platform::OpenForUpdate(path, 0, file_error);
  if (!file_.is_open()) {
    error = file_error.text;
    return false;
  }
  old_size_ = platform::SizeOf(file_, file_error);
  std::string tail;
  if (old_size_ < static_cast<off_t>(kPacketHeaderSize + 2) ||
      !platform::ReadExactly(file_, old_size_ - 2, 2, tail, file_error) ||
      tail != std::string_view("\0\0", 2)) {
    error = path + " is there already but is no packet to add to";
    file_.Close(file_error);
    return false;
  }
  at_ = old_size_ - 2;
  return true;
}

bool PacketWriter::Flush(std::string& error) {
  if (buffer_.empty()) return true;
  platform::FileError file_error;
  if (!platform::WriteAt(file_, at_, buffer_, file_error)) {
    error = file_error.text;
    return false;
  }
  at_ += static_cast<off_t>(buffer_.size());
  buffer_.clear();
  return true;
}

bool PacketWriter::Add(const PackedMessage& message, std::string& error) {
  AppendPackedMessage(buffer_, message);
  ++count_;
  return buffer_.size() < kFlushAt || Flush(error);
}

bool PacketWriter::Finish(std::string& error) {
  buffer_.append("\0\0", 2);
  platform::FileError file_error;
  if (!Flush(error)) return false;
  if (!platform::Sync(file_, file_error) || !file_.Close(file_error)) {
    error = file_error.text;
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace nuvarion::board::ftn
