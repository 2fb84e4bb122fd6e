#include "platform/text_file.h"

#include <sys/stat.h>

#include <cstdarg>
#include <utility>

#include "platform/dos_path.h"

namespace nuvarion::platform {
namespace {

// fopen() happily opens a directory for reading; a text or data file is
// never one.
std::FILE* OpenForReading(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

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
  file_ = mode == Mode::kRead ? OpenForReading(path)
                              : std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

int TextFile::GetChar() {
  if (file_ == nullptr || at_end_) {
    at_end_ = true;
    return EOF;
  }
  int c = pending_ != EOF ? std::exchange(pending_, EOF) : std::fgetc(file_);
  if (c == EOF || c == kCtrlZ) {
    at_end_ = true;
    return EOF;
  }
  if (c == '\r') {
    int next = std::fgetc(file_);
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

void TextFile::Write(std::string_view text) {
  for (char c : text) PutChar(c);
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
  std::FILE* f = OpenForReading(ResolveExisting(dos_path));
  if (f == nullptr) return false;
  out.clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

long ReadBinaryPrefix(std::string_view dos_path, uint8_t* buffer, size_t size) {
  std::FILE* f = OpenForReading(ResolveExisting(dos_path));
  if (f == nullptr) return -1;
  size_t n = std::fread(buffer, 1, size, f);
  std::fclose(f);
  return static_cast<long>(n);
}

}  // namespace nuvarion::platform
