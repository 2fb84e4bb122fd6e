#include "messaging/welcome_template.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace nuvarion {

namespace {

constexpr size_t kChunk = 64 * 1024;

class Expander {
 public:
  Expander(platform::TextFile& out, const ExpansionValues& values,
           const LimitsLookup& limits)
      : out_(out), values_(values), limits_(limits) {}

  void Code(char code) {
    switch (code) {
      case 'N': out_.Write(values_.caller_name); break;
      case 'S': out_.Write(values_.sysop_name); break;
      case 'L': Number(values_.level); break;
      case 'X': Number(values_.exp_level); break;
      case 'E': Date(); break;
      case 'T':
      case 'K': {
        LevelLimits found;
        if (limits_ && limits_(found)) {
          Number(code == 'T' ? found.limit_t : found.limit_k);
        } else {
          out_.Write("--");
        }
        break;
      }
      case '~': out_.Write("~"); break;
      default: break;  // an unknown pair vanishes whole
    }
  }

 private:
  void Number(int value) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    out_.Write(std::string_view(text, static_cast<size_t>(n)));
  }

  void Date() {
    const unsigned day = values_.exp_day, month = values_.exp_month,
                   year = values_.exp_year;
    unsigned a, b, c;
    switch (values_.date_format) {
      case 0: a = month, b = day, c = year; break;
      case 1: a = year, b = month, c = day; break;
      case 2: a = day, b = month, c = year; break;
      default: return;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%02u/%02u/%02u", a, b, c);
    out_.Write(std::string_view(text, static_cast<size_t>(n)));
  }

  platform::TextFile& out_;
  const ExpansionValues& values_;
  const LimitsLookup& limits_;
};

}  // namespace

void ExpandTemplate(platform::TextFile& in, platform::TextFile& out,
                    const ExpansionValues& values, const LimitsLookup& limits) {
  Expander expander(out, values, limits);
  // Plain runs between tildes go out whole; a tilde that ends a chunk takes
  // its code from the start of the next one.
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  char* const buf = chunk.get();
  bool tilde_pending = false;
  for (size_t n; (n = in.Read(buf, kChunk)) > 0;) {
    size_t pos = 0;
    if (tilde_pending) {
      expander.Code(buf[0]);
      tilde_pending = false;
      pos = 1;
    }
    while (pos < n) {
      const void* hit = std::memchr(buf + pos, '~', n - pos);
      const size_t tilde =
          hit ? static_cast<size_t>(static_cast<const char*>(hit) - buf) : n;
      if (tilde > pos) out.Write(std::string_view(buf + pos, tilde - pos));
      if (hit == nullptr) break;
      if (tilde + 1 < n) {
        expander.Code(buf[tilde + 1]);
        pos = tilde + 2;
      } else {
        tilde_pending = true;
        pos = n;
      }
    }
  }
}

}  // namespace nuvarion
