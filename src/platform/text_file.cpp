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

// A stream over a descriptor of the file layer: no open waits, and what is
// read is always a regular file (a device such as /dev/zero never ends).
std::FILE* OpenStream(const std::string& path, TextFile::Mode mode) {
  FileError error;
  File file = mode == TextFile::Mode::kRead
                  ? OpenForReading(path, error)
                  : OpenForWriting(path, O_CREAT | O_TRUNC, error, 0666);
  if (!file.is_open()) return nullptr;
  std::FILE* f =
      ::fdopen(file.fd(), mode == TextFile::Mode::kRead ? "rb" : "wb");
  if (f != nullptr) file.Release();
  return f;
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
    file_ = std::exchange(other.file_, nullptr);
    mode_ = other.mode_;
    at_end_ = other.at_end_;
    failed_ = other.failed_;
    pending_ = other.pending_;
    decoder_ = std::move(other.decoder_);
    decoded_ = std::move(other.decoded_);
    decoded_at_ = other.decoded_at_;
    write_buffer_ = std::move(other.write_buffer_);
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
  file_ = OpenStream(path, mode);
  // A written file gets a buffer of its own, far larger than the blocks
  // Write hands the stream, so a long text goes out in few system calls
  // (with the default one of a page the C library writes each block
  // through). setvbuf must be given the memory: without it the size is
  // ignored.
  if (file_ != nullptr && mode == Mode::kWrite) {
    if (!write_buffer_) write_buffer_ = std::make_unique<char[]>(kWriteBuffer);
    std::setvbuf(file_, write_buffer_.get(), _IOFBF, kWriteBuffer);
  }
  decoder_.reset();
  decoded_.clear();
  decoded_at_ = 0;
  if (file_ != nullptr && mode == Mode::kRead && Chooser()) {
    decoder_ = Chooser()(path);
  }
  return file_ != nullptr;
}

int TextFile::GetChar() {
  if (file_ == nullptr || at_end_) {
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
  if (file_ == nullptr) {
    failed_ = true;
    return;
  }
  if (c == '\n' && std::fputc('\r', file_) == EOF) failed_ = true;
  if (std::fputc(static_cast<unsigned char>(c), file_) == EOF) failed_ = true;
}

size_t TextFile::Read(char* buffer, size_t size) {
  if (file_ == nullptr || at_end_) {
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

size_t TextFile::ReadStored(char* buffer, size_t size) {
  if (!decoder_) return std::fread(buffer, 1, size, file_);
  while (decoded_at_ == decoded_.size()) {
    char stored[16384];
    const size_t n = std::fread(stored, 1, sizeof stored, file_);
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
  if (!decoder_) return std::fgetc(file_);
  char c;
  return ReadStored(&c, 1) == 1 ? static_cast<unsigned char>(c) : EOF;
}

void TextFile::Write(std::string_view text) {
  if (text.empty()) return;
  if (file_ == nullptr) {
    failed_ = true;
    return;
  }
  // Translate into a block and hand the stream whole blocks: far cheaper
  // than a locked call per character.
  char block[16384];
  size_t used = 0;
  auto flush = [&] {
    if (used > 0 && std::fwrite(block, 1, used, file_) != used) failed_ = true;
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
  if (file_ == nullptr) return !failed_;
  if (mode_ == Mode::kWrite && std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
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
