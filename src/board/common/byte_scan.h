// Tests over the bytes of a text, eight at a time: the exports run them on
// every field of every report, and most fields are a few dozen bytes, so a
// byte-by-byte tail would cost as much as the rest.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuvarion::board {

inline constexpr uint64_t kByteOnes = 0x0101010101010101u;
inline constexpr uint64_t kByteTops = 0x8080808080808080u;

// The tests below set a byte's top bit in their result, exact as to "some
// byte of the eight": a borrow can mark a byte wrongly only above one that
// is marked rightly.
// A zero byte.
inline uint64_t ZeroByte(uint64_t x) {
  return (x - kByteOnes) & ~x & kByteTops;
}
// A byte equal to `c`.
inline uint64_t ByteIs(uint64_t x, unsigned char c) {
  return ZeroByte(x ^ (kByteOnes * c));
}
// A byte below `c` (at most 0x80); bytes of 0x80 and up never count.
inline uint64_t ByteBelow(uint64_t x, unsigned char c) {
  return (x - kByteOnes * c) & ~x & kByteTops;
}

// Tests to hand to AnyByte below (objects, not functions, so that the
// compiler sees through the call).
// A byte that may begin a control character in UTF-8: C0, DEL, or 0xC2
// (the lead byte of a C1 control).
inline constexpr auto kMayBeginControl = [](uint64_t x) {
  return ByteBelow(x, 0x20) | ByteIs(x, 0x7F) | ByteIs(x, 0xC2);
};
// A byte that is not printable ASCII: the same in code page 437 and UTF-8,
// and one column on a terminal.
// A byte of 0x80 and up has its top bit set already; one below 0x20 sets it
// in x - 0x20 (a borrow comes only out of such a byte), DEL in x + 1 (a
// carry comes only out of 0xFF).
inline constexpr auto kNotPrintableAscii = [](uint64_t x) {
  return (x | (x - kByteOnes * 0x20) | (x + kByteOnes)) & kByteTops;
};

inline uint64_t Load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Whether `marks` (one of the tests above, or several or-ed) finds some byte
// of `s`. It is called on words that together hold every byte of `s`: the
// last one overlaps the one before, and a text shorter than eight bytes is
// read as overlapping halves or repeated bytes, so no byte is read alone and
// no byte outside `s` is read.
template <class Marks>
bool AnyByte(std::string_view s, Marks marks) {
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t x;
  if (n >= 8) {
    uint64_t seen = 0;
    for (size_t i = 0; i + 8 < n; i += 8) seen |= marks(Load8(p + i));
    return (seen | marks(Load8(p + n - 8))) != 0;
  }
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    x = lo | static_cast<uint64_t>(hi) << 32;
  } else if (n > 0) {
    const uint32_t v =
        static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
        static_cast<uint32_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(p[n - 1])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(p[n - 1])) << 24;
    x = v | static_cast<uint64_t>(v) << 32;
  } else {
    return false;
  }
  return marks(x) != 0;
}

// `s` without the spaces at its end, eight bytes at a step from the end.
inline std::string_view TrimSpacesRight(std::string_view s) {
  size_t n = s.size();
  while (n >= 8) {
    uint64_t other = Load8(s.data() + n - 8) ^ (kByteOnes * ' ');
    if (other != 0) {
      // The last byte of the eight is the word's highest on a little-endian
      // machine, its first on a big-endian one.
      if constexpr (std::endian::native == std::endian::little) {
        return s.substr(0,
                        n - static_cast<size_t>(std::countl_zero(other)) / 8);
      } else {
        return s.substr(0,
                        n - static_cast<size_t>(std::countr_zero(other)) / 8);
      }
    }
    n -= 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Where the first byte equal to `a` or `b` lies in [from, size) of `text`,
// or `size` when there is none: sixteen bytes at a step where the machine
// has SSE2 (every x86-64), eight elsewhere. For a large text scanned once
// per line (CR or LF), where memchr for each of the two would read every
// line twice and pay a call for each.
inline size_t FindEither(const char* text, size_t from, size_t size, char a,
                         char b) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  for (; i + 16 <= size; i += 16) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
    if (hits != 0)
      return i +
             static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#else
  for (; i + 8 <= size; i += 8) {
    const uint64_t x = Load8(text + i);
    if ((ByteIs(x, static_cast<unsigned char>(a)) |
         ByteIs(x, static_cast<unsigned char>(b))) != 0)
      break;
  }
#endif
  while (i < size && text[i] != a && text[i] != b) ++i;
  return i;
}

}  // namespace nuvarion::board
