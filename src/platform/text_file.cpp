#include "platform/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "platform/dos_path.h"
#include "platform/file.h"

namespace nuvarion::platform {
namespace {

constexpr size_t kWriteBuffer = 256 * 1024;
constexpr size_t kReadBuffer = 64 * 1024;

// The file layer's opens: no open waits, and what is read is always a
// regular file (a device such as /dev/zero never ends).
File OpenFile(const std::string& path, TextFile::Mode mode) {
  FileError error;
  return mode == TextFile::Mode::kRead
             ? OpenForReading(path, error)
             : OpenForWriting(path, O_CREAT | O_TRUNC, error);
}

TextDecoderChooser& Chooser() {
  static TextDecoderChooser chooser;
  return chooser;
}

}  // namespace

void SetTextDecoderChooser(TextDecoderChooser chooser) {
  Chooser() = std::move(chooser);
}

TextFile::~TextFile() { Close(); }

TextFile::TextFile(TextFile&& other) noexcept { *this = std::move(other); }

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    mode_ = other.mode_;
    at_end_ = other.at_end_;
    failed_ = other.failed_;
    pending_ = other.pending_;
    decoder_ = std::move(other.decoder_);
    decoded_ = std::move(other.decoded_);
    decoded_at_ = other.decoded_at_;
    read_buffer_ = std::move(other.read_buffer_);
    read_at_ = std::exchange(other.read_at_, 0);
    read_end_ = std::exchange(other.read_end_, 0);
    write_buffer_ = std::move(other.write_buffer_);
    write_used_ = std::exchange(other.write_used_, 0);
  }
  return *this;
}

bool TextFile::Open(std::string_view dos_path, Mode mode) {
  Close();
  mode_ = mode;
  at_end_ = false;
  failed_ = false;
  pending_ = EOF;
  std::string path = mode == Mode::kRead ? ResolveExisting(dos_path)
                                         : ResolveForCreate(dos_path);
  file_ = OpenFile(path, mode);
  read_at_ = read_end_ = 0;
  write_used_ = 0;
  // A written file gets a buffer far larger than the blocks Write makes, so
  // a long text goes out in few system calls. Neither buffer is cleared:
  // only the bytes read or written into it are ever used, and a short file
  // touches only the first pages of it.
  if (file_.is_open() && mode == Mode::kWrite && !write_buffer_)
    write_buffer_ = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
  if (file_.is_open() && mode == Mode::kRead && !read_buffer_)
    read_buffer_ = std::make_unique_for_overwrite<char[]>(kReadBuffer);
  decoder_.reset();
  decoded_.clear();
  decoded_at_ = 0;
  if (file_.is_open() && mode == Mode::kRead && Chooser()) {
    decoder_ = Chooser()(path);
  }
  return file_.is_open();
}

int TextFile::GetChar() {
  if (!file_.is_open() || at_end_) {
    at_end_ = true;
    return EOF;
  }
  int c = pending_ != EOF ? std::exchange(pending_, EOF) : GetStored();
  if (c == EOF || c == kCtrlZ) {
    at_end_ = true;
    return EOF;
  }
  if (c == '\r') {
    int next = GetStored();
    if (next == '\n') return '\n';
    pending_ = next;
  }
  return c;
}

void TextFile::PutChar(char c) {
  if (!file_.is_open()) {
    failed_ = true;
    return;
  }
  if (c == '\n') WriteRaw("\r", 1);
  WriteRaw(&c, 1);
}

size_t TextFile::Read(char* buffer, size_t size) {
  if (!file_.is_open() || at_end_) {
    at_end_ = true;
    return 0;
  }
  if (size == 0) return 0;
  size_t raw = 0;
  if (pending_ != EOF)
    buffer[raw++] = static_cast<char>(std::exchange(pending_, EOF));
  raw += ReadStored(buffer + raw, size - raw);
  if (raw == 0) {
    at_end_ = true;
    return 0;
  }
  if (void* z = std::memchr(buffer, kCtrlZ, raw)) {
    raw = static_cast<size_t>(static_cast<char*>(z) - buffer);
    at_end_ = true;
  }
  // Fold CR LF pairs in place; a CR at the very end needs one byte more to
  // decide, which is kept back for the next read when it is not a LF.
  size_t out = 0, in = 0;
  while (in < raw) {
    const void* cr = std::memchr(buffer + in, '\r', raw - in);
    size_t stop =
        cr ? static_cast<size_t>(static_cast<const char*>(cr) - buffer) : raw;
    if (out != in) std::memmove(buffer + out, buffer + in, stop - in);
    out += stop - in;
    in = stop;
    if (in == raw) break;
    ++in;  // the CR
    int next;
    if (in < raw) {
      next = static_cast<unsigned char>(buffer[in]);
    } else if (at_end_) {
      next = EOF;
    } else {
      next = GetStored();
      if (next != '\n' && next != EOF) pending_ = next;
    }
    if (next == '\n') {
      buffer[out++] = '\n';
      if (in < raw) ++in;
    } else {
      buffer[out++] = '\r';
    }
  }
  return out;
}

size_t TextFile::ReadUnfolded(char* buffer, size_t size) {
  if (!file_.is_open() || size == 0) return 0;
  return ReadStored(buffer, size);
}

size_t TextFile::ReadStored(char* buffer, size_t size) {
  if (!decoder_) return ReadRaw(buffer, size);
  if (decoded_at_ == decoded_.size()) {
    if (read_at_ == read_end_ && !FillReadBuffer()) return 0;
    const size_t same = decoder_->Unchanged(
        std::string_view(read_buffer_.get() + read_at_, read_end_ - read_at_));
    if (same > 0) {
      const size_t n = std::min(size, same);
      std::memcpy(buffer, read_buffer_.get() + read_at_, n);
      read_at_ += n;
      return n;
    }
  }
  while (decoded_at_ == decoded_.size()) {
    char stored[16384];
    const size_t n = ReadRaw(stored, sizeof stored);
    decoded_.clear();
    decoded_at_ = 0;
    if (n == 0) return 0;
    decoder_->Convert(std::string_view(stored, n), decoded_);
  }
  const size_t n = std::min(size, decoded_.size() - decoded_at_);
  std::memcpy(buffer, decoded_.data() + decoded_at_, n);
  decoded_at_ += n;
  return n;
}

int TextFile::GetStored() {
  char c;
  return ReadStored(&c, 1) == 1 ? static_cast<unsigned char>(c) : EOF;
}

bool TextFile::FillReadBuffer() {
  FileError error;
  const ssize_t n = ReadSome(file_, read_buffer_.get(), kReadBuffer, error);
  if (n <= 0) return false;
  read_at_ = 0;
  read_end_ = static_cast<size_t>(n);
  return true;
}

size_t TextFile::ReadRaw(char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (read_at_ == read_end_ && !FillReadBuffer()) break;
    const size_t n = std::min(size - done, read_end_ - read_at_);
    std::memcpy(buffer + done, read_buffer_.get() + read_at_, n);
    read_at_ += n;
    done += n;
  }
  return done;
}

void TextFile::WriteRaw(const char* data, size_t size) {
  if (failed_) return;
  if (write_used_ + size > kWriteBuffer) Flush();
  if (size >= kWriteBuffer) {
    FileError error;
    if (!WriteAll(file_, std::string_view(data, size), error)) failed_ = true;
    return;
  }
  std::memcpy(write_buffer_.get() + write_used_, data, size);
  write_used_ += size;
}

void TextFile::Flush() {
  if (write_used_ == 0) return;
  FileError error;
  if (!failed_ &&
      !WriteAll(file_, std::string_view(write_buffer_.get(), write_used_),
                error))
    failed_ = true;
  write_used_ = 0;
}

void TextFile::Write(std::string_view text) {
  if (text.empty()) return;
  if (!file_.is_open()) {
    failed_ = true;
    return;
  }
  // Translate into a block and hand the buffer whole blocks: far cheaper
  // than a call per character.
  char block[16384];
  size_t used = 0;
  auto flush = [&] {
    WriteRaw(block, used);
    used = 0;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
    size_t end =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data())
           : text.size();
    while (pos < end) {
      if (used == sizeof block) flush();
      size_t n = std::min(end - pos, sizeof block - used);
      std::memcpy(block + used, text.data() + pos, n);
      used += n;
      pos += n;
    }
    if (nl == nullptr) break;
    if (used + 2 > sizeof block) flush();
    block[used++] = '\r';
    block[used++] = '\n';
    ++pos;
  }
  flush();
}

void TextFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  Write(text);
}

bool TextFile::Close() {
  if (!file_.is_open()) return !failed_;
  if (mode_ == Mode::kWrite) Flush();
  FileError error;
  if (!file_.Close(error)) failed_ = true;
  return !failed_;
}

bool ReadBinaryFile(std::string_view dos_path, std::string& out) {
  FileError error;
  return ReadWholeFile(ResolveExisting(dos_path), out, error);
}

long ReadBinaryPrefix(std::string_view dos_path, uint8_t* buffer, size_t size) {
  FileError error;
  File file = OpenForReading(ResolveExisting(dos_path), error);
  if (!file.is_open()) return -1;
  const ssize_t n = ReadUpTo(file, 0, buffer, size, error);
  return n < 0 ? 0 : static_cast<long>(n);
}

}  // namespace nuvarion::platform
