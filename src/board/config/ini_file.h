// The board's INI reader: `key=value` lines, white space around key and value
// trimmed, lines starting with ';' are comments. Keys compare exactly (letter
// case included) and the first occurrence of a key wins. Sections are kept
// for the board's own settings; the module's lookups ignore them. Files are
// read as the sysop's text (text_from_sysop.h): the entries are code page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/common/text_from_sysop.h"

namespace nuvarion::board {

// A line or a part of one without the blanks and tabs around it and a
// trailing CR: how every INI-style file of the board (board.ini, the
// questionnaire's INI files, the language catalogues) reads its entries.
std::string_view TrimIniBlanks(std::string_view s);

struct IniEntry {
  std::string section;  // "" before the first [section] line
  std::string key;
  std::string value;
  int line = 0;  // 1-based line number in the file
};

class IniFile {
 public:
  enum class Comments {
    kWholeLines,  // only a line starting with ';' (the module's INI files)
    // also a ';' after white space ends a value (board.ini: `Nodes = 4 ; ...`)
    kAfterWhiteSpace,
  };

  // Parses INI text (CR LF or LF line ends; a Ctrl-Z ends the text).
  static IniFile Parse(std::string_view text,
                       Comments comments = Comments::kWholeLines);
  // Reads and parses a file; false when it cannot be read.
  static bool Load(const std::string& path, IniFile& out,
                   Comments comments = Comments::kWholeLines);

  const std::vector<IniEntry>& entries() const { return entries_; }
  // Characters of a UTF-8 file that code page 437 lacks (each read as '?').
  const std::vector<UnmappedChar>& unmapped() const { return unmapped_; }

  // The first value of `key` in any section, or nullptr.
  const std::string* Find(std::string_view key) const;
  // The first value of `key` within `section`, or nullptr.
  const std::string* Find(std::string_view section, std::string_view key) const;
  // The first entry of `key` within `section`, or nullptr.
  const IniEntry* FindEntry(std::string_view section,
                            std::string_view key) const;
  // The line of the first header `section`, 0 when there is none.
  int SectionLine(std::string_view section) const;
  // Section headers in file order, as often as they appear.
  const std::vector<std::string>& Sections() const { return sections_; }
  // The line of each header of Sections(), in the same order.
  const std::vector<int>& SectionLines() const { return section_lines_; }

 private:
  std::vector<IniEntry> entries_;
  std::vector<std::string> sections_;
  std::vector<int> section_lines_;
  std::vector<UnmappedChar> unmapped_;
};

}  // namespace nuvarion::board
