#include "sysop/problems.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/common/byte_scan.h"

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

// The bytes JSON escapes: below 0x20, '"', '\\' and DEL.
constexpr auto kJsonEscaped = [](uint64_t x) {
  return board::ByteBelow(x, 0x20) | board::ByteIs(x, '"') |
         board::ByteIs(x, '\\') | board::ByteIs(x, 0x7F);
};

bool NeedsEscape8(const char* p) { return kJsonEscaped(board::Load8(p)) != 0; }

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  // Nearly every field has nothing to escape: one test of the whole, one
  // append with its quotes.
  if (!board::AnyByte(utf8, kJsonEscaped)) {
    const size_t at = out.size();
    out.resize(at + utf8.size() + 2);
    char* p = out.data() + at;
    p[0] = '"';
    if (!utf8.empty()) std::memcpy(p + 1, utf8.data(), utf8.size());
    p[utf8.size() + 1] = '"';
    return;
  }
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
