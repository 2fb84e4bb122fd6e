#include "board/terminal/keys.h"

#include "board/common/cp437.h"

namespace nuvarion::board {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;  // CAN and SUB cancel a sequence on a VT
constexpr uint8_t kSub = 0x1A;

void Put(std::vector<Key>& keys, KeyKind kind) { keys.push_back({kind, 0}); }

}  // namespace

bool HoldsFieldKey(std::string_view bytes) {
  // Code page 437 decoding takes every byte of 0x80 and up as a character,
  // as an 8-bit terminal sends it.
  KeyDecoder decoder(true);
  std::vector<Key> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  for (const Key& k : keys)
    if (IsFieldKey(k)) return true;
  return false;
}

void KeyDecoder::Reset() {
  state_ = State::kNormal;
  after_cr_ = false;
  utf8_.Reset();
}

// ECMA-48 and ECMA-35 forms, each skipped whole: CSI (ESC [) and SS3 (ESC O)
// with parameter and intermediate bytes up to a final byte; OSC, DCS, SOS,
// PM and APC strings up to ST (ESC \) or BEL; ESC, intermediates and a
// final byte; ESC and one byte of 0x30 to 0x7E (an Alt combination sends
// the same). A control byte inside a sequence ends it and counts on its
// own, so Enter always ends the field.
void KeyDecoder::Feed(uint8_t b, std::vector<Key>& keys) {
  switch (state_) {
    case State::kNormal:
      Normal(b, keys);
      return;
    case State::kEsc:
      if (b == '[' || b == 'O') {
        state_ = State::kCsi;
        param_ = -1;
        in_first_ = true;
      } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        state_ = State::kString;
      } else if (b >= 0x20 && b <= 0x2F) {
        state_ = State::kEscIntermediate;
      } else if (b >= 0x30 && b <= 0x7E) {
        state_ = State::kNormal;
      } else {
        // ESC alone, then a control byte or a character: the ESC goes.
        state_ = State::kNormal;
        Normal(b, keys);
      }
      return;
    case State::kEscIntermediate:
      if (b >= 0x20 && b <= 0x2F) return;
      state_ = State::kNormal;
      if (b < 0x30 || b > 0x7E) Normal(b, keys);
      return;
    case State::kCsi:
      if (b >= '0' && b <= '9') {
        if (in_first_)
          param_ = (param_ < 0 ? 0 : param_ * 10 % 10000) + (b - '0');
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {  // other parameter and intermediate bytes
        in_first_ = false;
        return;
      }
      state_ = State::kNormal;
      if (b >= 0x40 && b <= 0x7E) {
        EndCsi(b, keys);
      } else if (b != kCan && b != kSub) {
        Normal(b, keys);  // not a sequence after all: the byte is input
      }
      return;
    case State::kString:
      if (b == kEsc) {
        state_ = State::kStringEsc;
      } else if (b == kBel || b == kCan || b == kSub) {
        state_ = State::kNormal;
      } else if (b == '\r' || b == '\n') {
        state_ = State::kNormal;
        Normal(b, keys);
      }
      return;
    case State::kStringEsc:
      if (b == '\\') {
        state_ = State::kNormal;
      } else {
        state_ = State::kEsc;  // the ESC begins the next sequence
        Feed(b, keys);
      }
      return;
  }
}

void KeyDecoder::EndCsi(uint8_t final_byte, std::vector<Key>& keys) {
  switch (final_byte) {
    case 'C':
      Put(keys, KeyKind::kRight);
      return;
    case 'D':
      Put(keys, KeyKind::kLeft);
      return;
    case 'H':
      Put(keys, KeyKind::kHome);
      return;
    case 'F':
      Put(keys, KeyKind::kEnd);
      return;
    case '~':
      switch (param_) {
        case 1:
        case 7:
          Put(keys, KeyKind::kHome);
          return;
        case 4:
        case 8:
          Put(keys, KeyKind::kEnd);
          return;
        case 3:
          Put(keys, KeyKind::kDelete);
          return;
        default:
          return;  // insert, page keys, function keys
      }
    default:
      return;
  }
}

void KeyDecoder::Normal(uint8_t b, std::vector<Key>& keys) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (b < 0x80 && utf8_.Feed(b) == Utf8Decoder::Result::kInvalid) {
    // A character cut short by this byte.
    Put(keys, KeyKind::kRefused);
    utf8_.Feed(b);
  }
  switch (b) {
    case 0x1B:
      state_ = State::kEsc;
      return;
    case '\r':
      after_cr_ = true;
      Put(keys, KeyKind::kEnter);
      return;
    case '\n':
    case 0x00:
      // CR LF and CR NUL are one Enter; a lone LF is Enter too.
      if (b == '\n' && !after_cr) Put(keys, KeyKind::kEnter);
      return;
    case 0x08:
    case 0x7F:
      Put(keys, KeyKind::kBackspace);
      return;
    default:
      break;
  }
  if (b < 0x20) return;  // no other control byte means anything here
  Text(b, keys);
}

void KeyDecoder::Text(uint8_t b, std::vector<Key>& keys) {
  uint8_t c = 0;
  if (b < 0x80) {
    c = b == 0x7F ? 0 : b;
  } else if (cp437_) {
    c = b;
  } else {
    switch (utf8_.Feed(b)) {
      case Utf8Decoder::Result::kNeedMore:
        return;
      case Utf8Decoder::Result::kCodePoint:
        c = UnicodeToCp437(utf8_.code_point());
        break;
      case Utf8Decoder::Result::kInvalid:
        c = 0;
        if (utf8_.retry()) {
          Put(keys, KeyKind::kRefused);
          Text(b, keys);
          return;
        }
        break;
    }
  }
  // 0xFF, the no-break space, is refused with the characters that have no
  // form at all: an answer should not hold a space that looks like none.
  if (c == 0 || c == 0xFF) {
    Put(keys, KeyKind::kRefused);
    return;
  }
  keys.push_back({KeyKind::kChar, c});
}

}  // namespace nuvarion::board
