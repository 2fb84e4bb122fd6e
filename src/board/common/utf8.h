// The board's one UTF-8 decoder. Callers' bytes arrive one at a time from
// the line (Utf8Decoder); texts from files, messages and the command line
// come whole (NextUtf8). Both take the same bytes as valid and reject the
// same ones: overlong forms, surrogates, values above U+10FFFF, stray
// continuation bytes, bytes that never occur in UTF-8 and characters cut
// short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuvarion::board {

class Utf8Decoder {
 public:
  enum class Result { kNeedMore, kCodePoint, kInvalid };

  // Feeds one byte. kCodePoint: code_point() holds a whole character.
  // kInvalid: a malformed sequence. When it was cut short by a byte that
  // is not a continuation, that byte has not been taken: retry() is true and
  // the byte must be fed again, so a letter typed after a broken character
  // is not lost.
  Result Feed(uint8_t byte);
  char32_t code_point() const { return code_point_; }
  bool retry() const { return retry_; }
  // True while a character is half received.
  bool pending() const { return need_ > 0; }
  // Forgets a half-typed character.
  void Reset() { need_ = 0; }

 private:
  char32_t code_point_ = 0;
  char32_t min_ = 0;  // smallest code point the current length may encode
  int need_ = 0;      // continuation bytes still expected
  bool retry_ = false;
};

// Decodes the character at `text[i]` (i < text.size()) and moves `i` past
// the bytes it took. A malformed sequence gives nullopt and takes its lead
// byte and the continuation bytes that followed it, never the byte that cut
// it short, so decoding always moves on and resumes at that byte.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i);

// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace nuvarion::board
