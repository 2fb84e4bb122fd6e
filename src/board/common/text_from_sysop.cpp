#include "board/common/text_from_sysop.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "board/common/byte_scan.h"
#include "board/common/cp437.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_names.h"
#include "platform/text_file.h"

namespace nuvarion::board {
namespace {

constexpr char kCtrlZ = static_cast<char>(platform::kCtrlZ);
constexpr char32_t kByteOrderMark = 0xFEFF;

std::string_view BeforeCtrlZ(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kCtrlZ));
}

// Reads a sysop's text as the module's reads of it go: through the one
// conversion, chosen once for the file.
bool FileIsUtf8Text(const std::string& path);

// Plain ASCII reads the same in code page 437 and in UTF-8, so a sysop's
// file is handed over as stored up to its first other byte, and only there
// is the file read through once for the decision. A text of ASCII alone
// (most screens, a large welcome template) is then read once, not twice.
class SysopTextDecoder : public platform::TextDecoder {
 public:
  explicit SysopTextDecoder(std::string path) : path_(std::move(path)) {}

  size_t Unchanged(std::string_view stored) override {
    if (encoding_ == Encoding::kCp437) return stored.size();
    if (encoding_ == Encoding::kUtf8 && stream_.pending()) return 0;
    const size_t ascii = AsciiPrefix(stored);
    if (ascii == 0 && !stored.empty() && encoding_ == Encoding::kUndecided) {
      Decide();
      return Unchanged(stored);
    }
    if (ascii > 0) stream_.ContinuesText();
    return ascii;
  }

  void Convert(std::string_view bytes, std::string& out) override {
    if (encoding_ == Encoding::kUndecided) Decide();
    if (encoding_ == Encoding::kCp437) {
      out.append(bytes);
    } else {
      stream_.Convert(bytes, out);
    }
  }

 private:
  enum class Encoding { kUndecided, kCp437, kUtf8 };

  static size_t AsciiPrefix(std::string_view bytes) {
    size_t i = 0;
    while (i + 8 <= bytes.size() && (Load8(bytes.data() + i) & kByteTops) == 0)
      i += 8;
    while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80) ++i;
    return i;
  }

  void Decide() {
    encoding_ = FileIsUtf8Text(path_) ? Encoding::kUtf8 : Encoding::kCp437;
  }

  std::string path_;
  Encoding encoding_ = Encoding::kUndecided;
  Utf8ToCp437Stream stream_;
};

// The canonical form of a directory, ending with '/', or "" when unknown.
std::string RealDir(const std::string& path) {
  std::string dir = platform::RealPathOf(path);
  if (dir.empty()) return "";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// True when the file lies directly or deeper inside `dir`.
bool Inside(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  const std::string real = platform::RealPathOf(path);
  return !real.empty() && real.compare(0, dir.size(), dir) == 0;
}

// Through the file layer, so a FIFO or device named as a sysop's text is
// refused at once instead of waited on.
bool FileIsUtf8Text(const std::string& path) {
  platform::FileError failed;
  const platform::File file = platform::OpenForReading(path, failed);
  if (!file.is_open()) return false;
  Utf8TextDetector detector;
  char buf[65536];
  ssize_t n;
  bool text_ended = false;
  while (!text_ended &&
         (n = platform::ReadSome(file, buf, sizeof buf, failed)) > 0) {
    std::string_view piece(buf, static_cast<size_t>(n));
    const size_t z = piece.find(kCtrlZ);
    if (z != std::string_view::npos) {
      piece = piece.substr(0, z);
      text_ended = true;
    }
    if (!detector.Feed(piece)) break;
  }
  return detector.IsUtf8();
}

}  // namespace

namespace {

bool IsAsciiLetter(uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// 0xB0 to 0xDF are code page 437's shades, lines and blocks: a lead byte
// (0xC2 to 0xDF) followed by one of 0xB0 to 0xBF is also two of them.
bool IsArtByte(uint8_t b) { return b >= 0xB0 && b <= 0xDF; }

}  // namespace

// The one place the encoding of a sysop's file is decided. Validity alone is
// weak evidence: "\xDA\xB3" ("┌│" in code page 437) is also valid UTF-8.
// So a file is UTF-8 only when valid and at least one character tells: one
// of three or four bytes, one of two whose bytes are not both art bytes, or
// one that touches an ASCII letter ("J\xC3\xB6rg", where the pair reads
// "├╢" in code page 437, lies inside a word; art stands between blanks, line
// ends and more art). Real code page 437 art of any length is rarely valid
// UTF-8 at all (two lines side by side, "\xC4\xC4", are not).
bool Utf8TextDetector::Feed(std::string_view bytes) {
  if (invalid_) return false;
  const size_t size = bytes.size();
  for (size_t i = 0; i < size; ++i) {
    // Between characters, eight bytes at a step while all eight are ASCII:
    // most of a sysop's text is, and a welcome template may be large.
    if (!decoder_.pending()) {
      while (i + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
        i += 8;
      }
      if (i == size) break;
    }
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80 && !decoder_.pending()) {
      if (art_pair_waiting_ && IsAsciiLetter(b)) telling_ = true;
      art_pair_waiting_ = false;
      after_letter_ = IsAsciiLetter(b);
      continue;
    }
    if (!decoder_.pending()) {
      sequence_after_letter_ = after_letter_;
      sequence_length_ = 0;
      sequence_art_ = true;
      art_pair_waiting_ = false;
    }
    ++sequence_length_;
    sequence_art_ = sequence_art_ && IsArtByte(b);
    const Utf8Decoder::Result r = decoder_.Feed(b);
    if (r == Utf8Decoder::Result::kInvalid) {
      invalid_ = true;
      return false;
    }
    if (r != Utf8Decoder::Result::kCodePoint) continue;
    after_letter_ = false;
    if (sequence_length_ > 2 || !sequence_art_ || sequence_after_letter_) {
      telling_ = true;
    } else {
      art_pair_waiting_ = true;
    }
  }
  return true;
}

bool IsUtf8Text(std::string_view bytes) {
  Utf8TextDetector detector;
  detector.Feed(BeforeCtrlZ(bytes));
  return detector.IsUtf8();
}

void Utf8ToCp437Stream::Convert(std::string_view utf8, std::string& out,
                                std::vector<UnmappedChar>* unmapped) {
  out.reserve(out.size() + utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80 && !decoder_.pending()) {
      if (b == '\n') ++line_;
      out += static_cast<char>(b);
      at_start_ = false;
      continue;
    }
    pending_ += static_cast<char>(b);
    const Utf8Decoder::Result r = decoder_.Feed(b);
    if (r == Utf8Decoder::Result::kNeedMore) continue;
    const bool taken =
        !(r == Utf8Decoder::Result::kInvalid && decoder_.retry());
    if (!taken) pending_.pop_back();
    const char32_t cp = decoder_.code_point();
    if (r == Utf8Decoder::Result::kCodePoint && cp == kByteOrderMark &&
        at_start_) {
      // An editor's mark of UTF-8, no character of the text.
    } else {
      const uint8_t c =
          r == Utf8Decoder::Result::kCodePoint ? UnicodeToCp437(cp) : 0;
      if (c != 0) {
        out += static_cast<char>(c);
      } else {
        out += '?';
        if (unmapped != nullptr) unmapped->push_back({line_, pending_});
      }
    }
    at_start_ = false;
    pending_.clear();
    if (!taken) --i;  // the byte that cut a character short starts the next
  }
}

std::string SysopTextToCp437(std::string_view bytes,
                             std::vector<UnmappedChar>* unmapped) {
  const std::string_view text = BeforeCtrlZ(bytes);
  if (!IsUtf8Text(text)) return std::string(text);
  std::string out;
  Utf8ToCp437Stream stream;
  stream.Convert(text, out, unmapped);
  return out;
}

bool ReadSysopText(const std::string& path, std::string& cp437,
                   std::vector<UnmappedChar>* unmapped) {
  std::string bytes;
  if (!platform::ReadBinaryFile(path, bytes)) return false;
  cp437 = SysopTextToCp437(bytes, unmapped);
  return true;
}

SysopTextReads::SysopTextReads(std::string work_dir) {
  const std::string own = RealDir(work_dir);
  platform::SetTextDecoderChooser(
      [own](const std::string& path) -> std::unique_ptr<platform::TextDecoder> {
        if (own.empty() || Inside(path, own)) return nullptr;
        return std::make_unique<SysopTextDecoder>(path);
      });
}

SysopTextReads::~SysopTextReads() { platform::SetTextDecoderChooser({}); }

}  // namespace nuvarion::board
