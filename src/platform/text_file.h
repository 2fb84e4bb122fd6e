// DOS text-mode files. Writing '\n' writes CR LF; reading turns CR LF into
// '\n'; a Ctrl-Z byte ends the text on reading. A TextFile closes on
// destruction. Raw bytes are read whole by ReadBinaryFile and
// ReadBinaryPrefix, which open and close the file within the call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace nuvarion::platform {

constexpr int kCtrlZ = 0x1A;

// Turns the bytes of a text stored in another character set into the
// program's as they are read. A character cut at the end of one piece is
// finished by the next.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  virtual void Convert(std::string_view bytes, std::string& out) = 0;
  // How many of `stored`, the file's next bytes, read the same decoded:
  // those are handed over as they are, with no copy through Convert. The
  // bytes after them go to Convert.
  virtual size_t Unchanged(std::string_view stored) {
    static_cast<void>(stored);
    return 0;
  }
};

// Chooses, for a file about to be read as text (by its path on disk), the
// decoder to read it through, or nullptr to read its bytes as stored.
using TextDecoderChooser =
    std::function<std::unique_ptr<TextDecoder>(const std::string& path)>;

// Applies to every TextFile opened for reading from then on; an empty
// chooser (the default) reads every file as stored.
void SetTextDecoderChooser(TextDecoderChooser chooser);

class TextFile {
 public:
  enum class Mode { kRead, kWrite };

  TextFile() = default;
  ~TextFile();
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens a DOS name (see dos_path.h). kWrite creates the file or empties an
  // existing one. False when the file cannot be opened, and for kRead when
  // it is no regular file (a directory, a device or a FIFO is never read).
  bool Open(std::string_view dos_path, Mode mode);
  bool is_open() const { return file_.is_open(); }

  // Reading: the next character, or EOF at the end of the text.
  int GetChar();
  bool AtEnd() const { return at_end_; }
  // Bulk reading with the same translation as GetChar: fills `buffer` with
  // up to `size` characters and returns how many; 0 only at the end of the
  // text (or for a `size` of 0). Calls may be mixed freely with GetChar.
  size_t Read(char* buffer, size_t size);
  // The file's next bytes as the decoder gives them, with no CR LF folding
  // and no end at Ctrl-Z, for a reader that does both itself in the same
  // pass as its own translation. 0 only at the end of the file. Not to be
  // mixed with GetChar and Read.
  size_t ReadUnfolded(char* buffer, size_t size);

  // Writing. Errors are remembered and reported by ok() and Close().
  void PutChar(char c);
  // Writes a whole text in large blocks (line ends become CR LF).
  void Write(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool ok() const { return !failed_; }

  // Closes the file; false when any write (or the close itself) failed.
  bool Close();

 private:
  File file_;
  Mode mode_ = Mode::kRead;
  bool at_end_ = false;
  bool failed_ = false;
  int pending_ = EOF;  // a byte read ahead after a CR
  std::unique_ptr<TextDecoder> decoder_;
  std::string decoded_;  // bytes converted by decoder_, not yet taken
  size_t decoded_at_ = 0;
  // Bytes read from the file and not yet taken.
  std::unique_ptr<char[]> read_buffer_;
  size_t read_at_ = 0;
  size_t read_end_ = 0;
  // Bytes to write, handed to the file in large blocks.
  std::unique_ptr<char[]> write_buffer_;
  size_t write_used_ = 0;

  // The file's next bytes, through decoder_ when there is one.
  size_t ReadStored(char* buffer, size_t size);
  // The next block of the file into read_buffer_; false at its end (or a
  // read error).
  bool FillReadBuffer();
  int GetStored();
  // The file's next bytes as stored: fewer than `size` only at its end (a
  // read error counts as the end).
  size_t ReadRaw(char* buffer, size_t size);
  void WriteRaw(const char* data, size_t size);
  void Flush();
};

// Reads a whole file as raw bytes; false when it cannot be opened or read,
// or is no regular file.
bool ReadBinaryFile(std::string_view dos_path, std::string& out);

// Reads up to `size` raw bytes from the start of a file. Returns the count
// read, or -1 when the file cannot be opened or is no regular file.
long ReadBinaryPrefix(std::string_view dos_path, uint8_t* buffer, size_t size);

}  // namespace nuvarion::platform
