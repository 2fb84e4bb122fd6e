#include "platform/dos_wildcard.h"

namespace nuvarion::platform {
namespace {

struct Parts {
  std::string_view name;
  std::string_view extension;
  bool has_dot;
};

Parts SplitAtLastDot(std::string_view s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}, false};
  return {s.substr(0, dot), s.substr(dot + 1), true};
}

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One part against one part, the way an 8.3 entry is compared with its
// blank-padded pattern: a `?` past the end of the name meets a blank.
bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t n = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (n == name.size()) {
      if (p == '?') continue;
      return false;
    }
    if (p != '?' && Fold(p) != Fold(name[n])) return false;
    ++n;
  }
  return n == name.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  const Parts p = SplitAtLastDot(pattern);
  const Parts n = SplitAtLastDot(name);
  if (!p.has_dot && p.name.find('*') != std::string_view::npos) {
    return MatchPart(p.name, n.name);
  }
  return MatchPart(p.name, n.name) && MatchPart(p.extension, n.extension);
}

}  // namespace nuvarion::platform
