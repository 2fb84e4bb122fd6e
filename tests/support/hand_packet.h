// Packets built by hand in tests, byte by byte from FTS-0001 and FSC-0048
// with the offsets written as numbers: written apart from board/ftn, so a
// fault of the board's own packet code cannot cancel out in a test of its
// tosser.
#pragma once

#include <cstdint>
#include <string>

namespace nuvarion::testing {

struct HandAddress {
  uint16_t zone, net, node;
};

inline void HandPut16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The 58-byte Type-2+ header.
inline std::string HandHeader(HandAddress orig, HandAddress dest,
                              const std::string& password) {
  std::string h(58, '\0');
  HandPut16(h, 0, orig.node);
  HandPut16(h, 2, dest.node);
  HandPut16(h, 4, 2026);
  HandPut16(h, 18, 2);
  HandPut16(h, 20, orig.net);
  HandPut16(h, 22, dest.net);
  for (size_t i = 0; i < password.size() && i < 8; ++i) h[26 + i] = password[i];
  HandPut16(h, 34, orig.zone);
  HandPut16(h, 36, dest.zone);
  HandPut16(h, 40, 0x0100);
  HandPut16(h, 44, 0x0001);
  HandPut16(h, 46, orig.zone);
  HandPut16(h, 48, dest.zone);
  return h;
}

// One packed message: type 2, the four addresses, attribute, cost, the
// 20-byte DateTime, To, From, Subject and text, each NUL-ended.
inline std::string HandMessage(HandAddress orig, HandAddress dest,
                               const std::string& to, const std::string& from,
                               const std::string& subject,
                               const std::string& text,
                               uint16_t attribute = 0) {
  std::string m(14, '\0');
  HandPut16(m, 0, 2);
  HandPut16(m, 2, orig.node);
  HandPut16(m, 4, dest.node);
  HandPut16(m, 6, orig.net);
  HandPut16(m, 8, dest.net);
  HandPut16(m, 10, attribute);
  m += std::string("25 Dec 26  16:40:09\0", 20);
  for (const std::string* s : {&to, &from, &subject, &text}) {
    m += *s;
    m += '\0';
  }
  return m;
}

inline std::string HandEnd() { return std::string("\0\0", 2); }

}  // namespace nuvarion::testing
