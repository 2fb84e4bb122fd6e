// Tells when a ZMODEM receiver has answered: its ZRINIT header, as a hex
// header (ZDLE 'B' "01") or a binary one (ZDLE 'A' or 'C', then frame type
// 1), in the bytes the caller's side sends, however they are split.
#pragma once

#include <string>
#include <string_view>

namespace nuvarion::board {

class ZrinitWatch {
 public:
  // Feeds the next bytes; true once a ZRINIT has been among them.
  bool operator()(std::string_view bytes) {
    for (char c : bytes) {
      if (seen_) break;
      last_ = last_.substr(last_.size() == 4 ? 1 : 0) + c;
      seen_ = last_ ==
                  "\x18"
                  "B01" ||
              last_.ends_with(
                  "\x18"
                  "A\x01") ||
              last_.ends_with(
                  "\x18"
                  "C\x01");
    }
    return seen_;
  }

 private:
  std::string last_;  // the last four bytes
  bool seen_ = false;
};

}  // namespace nuvarion::board
