#include "board/terminal/keys.h"

#include "board/cp437.h"

namespace nuvarion::board {
namespace {

// Longer sequences than this are not keys; whatever sent one, it is dropped
// rather than held without end.
constexpr int kMaxSequence = 16;

void Put(std::vector<Key>& keys, KeyKind kind) { keys.push_back({kind, 0}); }

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::kNormal;
  after_cr_ = false;
  utf8_.Reset();
}

void KeyDecoder::Feed(uint8_t b, std::vector<Key>& keys) {
  switch (state_) {
    case State::kNormal:
      Normal(b, keys);
      return;
    case State::kEsc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::kCsi : State::kSs3;
        param_ = -1;
        in_first_ = true;
        length_ = 2;
        return;
      }
      // ESC followed by anything else: the ESC key alone or an Alt
      // combination. The ESC is dropped, the byte counts on its own.
      state_ = State::kNormal;
      Normal(b, keys);
      return;
    case State::kCsi:
      if (++length_ > kMaxSequence) {
        state_ = State::kNormal;
        return;
      }
      if (b >= '0' && b <= '9') {
        if (in_first_) param_ = (param_ < 0 ? 0 : param_ * 10 % 10000) + (b - '0');
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {  // other parameter and intermediate bytes
        in_first_ = false;
        return;
      }
      state_ = State::kNormal;
      if (b >= 0x40 && b <= 0x7E) {
        EndCsi(b, keys);
      } else {
        Normal(b, keys);  // not a sequence after all: the byte is input
      }
      return;
    case State::kSs3:
      state_ = State::kNormal;
      if (b >= 0x40 && b <= 0x7E) {
        switch (b) {
          case 'C': Put(keys, KeyKind::kRight); break;
          case 'D': Put(keys, KeyKind::kLeft); break;
          case 'H': Put(keys, KeyKind::kHome); break;
          case 'F': Put(keys, KeyKind::kEnd); break;
          default: break;  // up, down, F1 to F4, keypad
        }
      } else {
        Normal(b, keys);
      }
      return;
  }
}

void KeyDecoder::EndCsi(uint8_t final_byte, std::vector<Key>& keys) {
  switch (final_byte) {
    case 'C': Put(keys, KeyKind::kRight); return;
    case 'D': Put(keys, KeyKind::kLeft); return;
    case 'H': Put(keys, KeyKind::kHome); return;
    case 'F': Put(keys, KeyKind::kEnd); return;
    case '~':
      switch (param_) {
        case 1: case 7: Put(keys, KeyKind::kHome); return;
        case 4: case 8: Put(keys, KeyKind::kEnd); return;
        case 3: Put(keys, KeyKind::kDelete); return;
        default: return;  // insert, page keys, function keys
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
