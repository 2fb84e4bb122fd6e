#include "board/common/utf8.h"

namespace nuvarion::board {

Utf8Decoder::Result Utf8Decoder::Feed(uint8_t b) {
  retry_ = false;
  if (need_ > 0) {
    if ((b & 0xC0) != 0x80) {
      need_ = 0;
      retry_ = true;
      return Result::kInvalid;
    }
    code_point_ = (code_point_ << 6) | (b & 0x3F);
    if (--need_ > 0) return Result::kNeedMore;
    if (code_point_ < min_ || code_point_ > 0x10FFFF ||
        (code_point_ >= 0xD800 && code_point_ <= 0xDFFF))
      return Result::kInvalid;
    return Result::kCodePoint;
  }
  if (b < 0x80) {
    code_point_ = b;
    return Result::kCodePoint;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    code_point_ = b & 0x1F;
    need_ = 1;
    min_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    code_point_ = b & 0x0F;
    need_ = 2;
    min_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    code_point_ = b & 0x07;
    need_ = 3;
    min_ = 0x10000;
  } else {
    return Result::kInvalid;  // continuation byte, C0, C1 or F5..FF
  }
  return Result::kNeedMore;
}

std::optional<char32_t> NextUtf8(std::string_view text, size_t& i) {
  Utf8Decoder decoder;
  while (i < text.size()) {
    switch (decoder.Feed(static_cast<uint8_t>(text[i]))) {
      case Utf8Decoder::Result::kNeedMore:
        ++i;
        break;
      case Utf8Decoder::Result::kCodePoint:
        ++i;
        return decoder.code_point();
      case Utf8Decoder::Result::kInvalid:
        if (!decoder.retry()) ++i;
        return std::nullopt;
    }
  }
  return std::nullopt;  // cut short by the end of the text
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace nuvarion::board
