#include "board/users/name_patterns.h"

#include "board/common/cp437_case.h"
#include "board/common/text_from_sysop.h"

namespace nuvarion::board {

bool NamePatternMatch(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to go back to: the last '*' seen, and
  // where in the name it began to match.
  size_t p = 0, n = 0, star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                Cp437Lower(pattern[p]) == Cp437Lower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool NamePatterns::Load(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadSysopText(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    while (!line.empty() &&
           (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.empty() || line.front() == ';') continue;
    patterns_.emplace_back(line);
  }
  return true;
}

const std::string* NamePatterns::Match(std::string_view name) const {
  for (const std::string& pattern : patterns_) {
    if (NamePatternMatch(pattern, name)) return &pattern;
  }
  return nullptr;
}

}  // namespace nuvarion::board
