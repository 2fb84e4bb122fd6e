// Incremental UTF-8 decoding of what a caller types. Bytes arrive one at a
// time from the line, so a character may be split across reads.
#pragma once

#include <cstdint>

namespace nuvarion::board {

class Utf8Decoder {
 public:
  enum class Result { kNeedMore, kCodePoint, kInvalid };

  // Feeds one byte. kCodePoint: code_point() holds a whole character.
  // kInvalid: a malformed sequence (an overlong form, a surrogate, a value
  // above U+10FFFF, a stray continuation byte, a byte that never occurs in
  // UTF-8, or a character cut short). When it was cut short by a byte that
  // is not a continuation, that byte has not been taken: retry() is true and
  // the byte must be fed again, so a letter typed after a broken character
  // is not lost.
  Result Feed(uint8_t byte);
  char32_t code_point() const { return code_point_; }
  bool retry() const { return retry_; }
  // Forgets a half-typed character.
  void Reset() { need_ = 0; }

 private:
  char32_t code_point_ = 0;
  char32_t min_ = 0;  // smallest code point the current length may encode
  int need_ = 0;      // continuation bytes still expected
  bool retry_ = false;
};

}  // namespace nuvarion::board
