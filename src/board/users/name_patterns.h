// Names the board turns away at logon: a file of patterns, one a line, with
// the DOS wildcards `*` (any characters, none included) and `?` (exactly one
// character), matched against the whole name without regard to letter case
// (code page 437 letters too). Unlike the DOS directory search, a pattern is
// not split at a dot and a `*` may stand anywhere: `*admin*` turns away every
// name that holds "admin". Blank lines and lines starting with ';' are
// comments; blanks at either end of a line do not count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board {

// True when `name` (code page 437) matches `pattern` as a whole.
bool NamePatternMatch(std::string_view pattern, std::string_view name);

class NamePatterns {
 public:
  // Reads the patterns of a sysop's text file (UTF-8 or code page 437).
  // False with a reason when it cannot be read.
  bool Load(const std::string& path, std::string& error);
  void Add(std::string pattern) { patterns_.push_back(std::move(pattern)); }

  // The first pattern `name` matches, or nullptr.
  const std::string* Match(std::string_view name) const;

 private:
  std::vector<std::string> patterns_;
};

}  // namespace nuvarion::board
