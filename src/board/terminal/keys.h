// Turns the bytes a caller types into keys: printable code page 437
// characters, the editing keys and Enter. Escape sequences and control
// strings are taken whole (the cursor and editing keys among them become
// keys) and never show up as characters. Both ways of reading a caller use
// it: the terminal key by key, line mode on each line (line_io.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "board/common/utf8.h"

namespace nuvarion::board {

enum class KeyKind {
  kChar,  // `ch` holds a printable code page 437 character
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kRefused,  // a character that has no code page 437 form: beep
};

struct Key {
  KeyKind kind = KeyKind::kChar;
  uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

// Whether `key` is one a field takes: a character or an editing key. Only
// these show that a person is at the line; a refused character, like NULs,
// escape sequences, cursor reports and telnet commands, can come from a
// terminal or a program on its own.
inline bool IsFieldKey(const Key& key) { return key.kind != KeyKind::kRefused; }

// Whether `bytes` typed on a terminal hold a key a field takes.
bool HoldsFieldKey(std::string_view bytes);

class KeyDecoder {
 public:
  // `cp437_terminal`: the terminal sends code page 437 bytes, not UTF-8.
  explicit KeyDecoder(bool cp437_terminal) : cp437_(cp437_terminal) {}

  // Feeds one byte; appends the keys it completes. Bytes that are no key
  // (other control bytes, up and down, function keys) give nothing.
  void Feed(uint8_t byte, std::vector<Key>& keys);

  // Forgets a half-received sequence or character.
  void Reset();

 private:
  enum class State {
    kNormal,
    kEsc,
    kEscIntermediate,
    kCsi,
    kString,
    kStringEsc
  };
  void Normal(uint8_t byte, std::vector<Key>& keys);
  void Text(uint8_t byte, std::vector<Key>& keys);
  void EndCsi(uint8_t final_byte, std::vector<Key>& keys);

  bool cp437_;
  State state_ = State::kNormal;
  bool after_cr_ = false;
  int param_ = -1;        // first numeric parameter of a CSI sequence
  bool in_first_ = true;  // still reading the first parameter
  Utf8Decoder utf8_;
};

}  // namespace nuvarion::board
