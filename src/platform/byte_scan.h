// Finding the next of two bytes in a text, sixteen bytes at a step where
// the machine has SSE2 (every x86-64), eight elsewhere. For the scans that
// run over every byte of a large text once per line: memchr for each of
// the two would scan every line twice and pay a call for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuvarion::platform {

// Where the first byte equal to `a` or `b` lies in [from, size) of `text`,
// or `size` when there is none.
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
  // A byte equal to c is a zero byte of x ^ c; a zero byte sets its top
  // bit in the sum (bytes of 0x80 and up masked out): exact as to "some".
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  auto zero_byte = [](uint64_t v) { return (v - kOnes) & ~v & kTops; };
  const uint64_t ma = kOnes * static_cast<uint8_t>(a);
  const uint64_t mb = kOnes * static_cast<uint8_t>(b);
  for (; i + 8 <= size; i += 8) {
    uint64_t x;
    std::memcpy(&x, text + i, 8);
    if ((zero_byte(x ^ ma) | zero_byte(x ^ mb)) != 0) break;
  }
#endif
  while (i < size && text[i] != a && text[i] != b) ++i;
  return i;
}

}  // namespace nuvarion::platform
