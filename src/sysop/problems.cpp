#include "sysop/problems.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nuvarion::sysop {
namespace {

const char* SeverityName(Severity s) {
  return s == Severity::kError ? "error" : "warning";
}

int Count(const std::vector<Problem>& problems, Severity s) {
  return static_cast<int>(
      std::count_if(problems.begin(), problems.end(),
                    [s](const Problem& p) { return p.severity == s; }));
}

std::string Plural(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string JoinFiles(const std::vector<std::string>& files) {
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += i + 1 == files.size() ? " and " : ", ";
    out += files[i];
  }
  return out;
}

}  // namespace

void SortWorstFirst(std::vector<Problem>& problems,
                    const std::vector<std::string>& files) {
  auto rank = [&](const std::string& file) {
    return std::find(files.begin(), files.end(), file) - files.begin();
  };
  std::stable_sort(problems.begin(), problems.end(),
                   [&](const Problem& a, const Problem& b) {
                     if (a.severity != b.severity)
                       return a.severity < b.severity;
                     if (a.file != b.file) return rank(a.file) < rank(b.file);
                     return a.line < b.line;
                   });
}

std::string FormatText(const std::vector<Problem>& problems,
                       const std::vector<std::string>& files_read) {
  std::string out;
  for (const Problem& p : problems) {
    out += SeverityName(p.severity);
    out += p.severity == Severity::kError ? "    " : "  ";
    out += p.file;
    if (p.line > 0) out += " line " + std::to_string(p.line);
    out += ": " + p.text + "\n";
  }
  if (problems.empty()) {
    out += "No problems found in " + JoinFiles(files_read) + ".\n";
  } else {
    out += Plural(Count(problems, Severity::kError), "error") + ", " +
           Plural(Count(problems, Severity::kWarning), "warning") + " in " +
           JoinFiles(files_read) + ".\n";
  }
  return out;
}

std::string JsonString(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

namespace {

// Whether one of the eight bytes at `p` is below 0x20, '"', '\\' or DEL:
// the bytes JSON escapes. A byte equal to c is a zero byte of x ^ c; the
// sums below set a byte's top bit exactly when some byte is zero or less
// than 0x20 (bytes of 0x80 and up never count, their top bit is masked).
bool NeedsEscape8(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  uint64_t x;
  std::memcpy(&x, p, 8);
  auto zero_byte = [&](uint64_t v) { return (v - kOnes) & ~v & kTops; };
  const uint64_t below = (x - kOnes * 0x20) & ~x & kTops;
  return (below | zero_byte(x ^ (kOnes * '"')) | zero_byte(x ^ (kOnes * '\\')) |
          zero_byte(x ^ (kOnes * 0x7F))) != 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  // Runs of bytes that stand for themselves go out in one append; most
  // fields are such a run from end to end.
  size_t run = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Eight bytes at a step while none of them needs an escape: the test
    // below is exact for "some byte of the eight", never a guess.
    while (i + 8 <= utf8.size() && !NeedsEscape8(utf8.data() + i)) i += 8;
    if (i == utf8.size()) break;
    const unsigned char u = static_cast<unsigned char>(utf8[i]);
    if (u >= 0x20 && u != '"' && u != '\\' && u != 0x7F) continue;
    out.append(utf8.substr(run, i - run));
    run = i + 1;
    switch (u) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        out += buf;
      }
    }
  }
  out.append(utf8.substr(run));
  out += '"';
}

std::string FormatJson(const std::vector<Problem>& problems,
                       const std::vector<std::string>& files_read) {
  std::string out = "{\"files\":[";
  for (size_t i = 0; i < files_read.size(); ++i) {
    if (i > 0) out += ",";
    out += JsonString(files_read[i]);
  }
  out +=
      "],\"errors\":" + std::to_string(Count(problems, Severity::kError)) +
      ",\"warnings\":" + std::to_string(Count(problems, Severity::kWarning)) +
      ",\"problems\":[";
  for (size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    if (i > 0) out += ",";
    out += "{\"severity\":\"";
    out += SeverityName(p.severity);
    out += "\",\"file\":" + JsonString(p.file) +
           ",\"line\":" + std::to_string(p.line) +
           ",\"key\":" + JsonString(p.key) + ",\"text\":" + JsonString(p.text) +
           "}";
  }
  return out + "]}\n";
}

}  // namespace nuvarion::sysop
