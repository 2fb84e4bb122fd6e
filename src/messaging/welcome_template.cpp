#include "messaging/welcome_template.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "module_base/formats.h"

namespace nuvarion {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Collects the expanded text and hands it to the file in large pieces: a
// template may hold a code every few bytes, and each piece costs a locked
// stream call and a line-end scan of its own.
class Expander {
 public:
  Expander(platform::TextFile& out, const ExpansionValues& values,
           const LimitsLookup& limits)
      : out_(out), values_(values), limits_(limits) {
    pending_.reserve(kChunk);
  }

  void Text(std::string_view text) {
    if (pending_.size() + text.size() > kChunk) {
      Flush();
      if (text.size() >= kChunk) {
        out_.Write(text);
        return;
      }
    }
    pending_.append(text);
  }

  void Flush() {
    out_.Write(pending_);
    pending_.clear();
  }

  void Code(char code) {
    switch (code) {
      case kCodeCallerName:
        Text(values_.caller_name);
        break;
      case kCodeSysopName:
        Text(values_.sysop_name);
        break;
      case kCodeLevel:
        Number(values_.level);
        break;
      case kCodeExpLevel:
        Number(values_.exp_level);
        break;
      case kCodeExpDate:
        Date();
        break;
      case kCodeLimitT:
      case kCodeLimitK: {
        LevelLimits found;
        if (limits_ && limits_(found)) {
          Number(code == kCodeLimitT ? found.limit_t : found.limit_k);
        } else {
          Text("--");
        }
        break;
      }
      case kTemplateLead:
        Text(std::string_view(&kTemplateLead, 1));
        break;
      default:
        break;  // an unknown pair vanishes whole
    }
  }

 private:
  void Number(int value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    Text(std::string_view(text, static_cast<size_t>(end - text)));
  }

  // Two digits at least, as "%02u" writes them.
  static char* TwoDigits(char* at, unsigned value) {
    if (value < 10) *at++ = '0';
    return std::to_chars(at, at + 4, value).ptr;
  }

  void Date() {
    const unsigned day = values_.exp_day, month = values_.exp_month,
                   year = values_.exp_year;
    unsigned a, b, c;
    switch (values_.date_format) {
      case 0:
        a = month, b = day, c = year;
        break;
      case 1:
        a = year, b = month, c = day;
        break;
      case 2:
        a = day, b = month, c = year;
        break;
      default:
        return;
    }
    char text[16];
    char* end = TwoDigits(text, a);
    *end++ = '/';
    end = TwoDigits(end, b);
    *end++ = '/';
    end = TwoDigits(end, c);
    Text(std::string_view(text, static_cast<size_t>(end - text)));
  }

  platform::TextFile& out_;
  const ExpansionValues& values_;
  const LimitsLookup& limits_;
  std::string pending_;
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
      const void* hit = std::memchr(buf + pos, kTemplateLead, n - pos);
      const size_t tilde =
          hit ? static_cast<size_t>(static_cast<const char*>(hit) - buf) : n;
      if (tilde > pos) expander.Text(std::string_view(buf + pos, tilde - pos));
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
  expander.Flush();
}

}  // namespace nuvarion
