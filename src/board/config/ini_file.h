// The board's INI reader: `key=value` lines, white space around key and value
// trimmed, lines starting with ';' are comments. Keys compare exactly (letter
// case included) and the first occurrence of a key wins. Sections are kept
// for the board's own settings; the module's lookups ignore them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board {

struct IniEntry {
  std::string section;  // "" before the first [section] line
  std::string key;
  std::string value;
  int line = 0;         // 1-based line number in the file
};

class IniFile {
 public:
  // Parses INI text (CR LF or LF line ends; a Ctrl-Z ends the text).
  static IniFile Parse(std::string_view text);
  // Reads and parses a file; false when it cannot be read.
  static bool Load(const std::string& path, IniFile& out);

  const std::vector<IniEntry>& entries() const { return entries_; }

  // The first value of `key` in any section, or nullptr.
  const std::string* Find(std::string_view key) const;
  // The first value of `key` within `section`, or nullptr.
  const std::string* Find(std::string_view section, std::string_view key) const;
  // Section headers in file order, as often as they appear.
  const std::vector<std::string>& Sections() const { return sections_; }

 private:
  std::vector<IniEntry> entries_;
  std::vector<std::string> sections_;
};

}  // namespace nuvarion::board
