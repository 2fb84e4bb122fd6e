// A language's catalogue file: the board's texts for callers of that
// language (caller_texts.h), one file per language in the board's language
// folder, named after the language (`languages/Deutsch.ini`). It is a text
// the sysop writes, UTF-8 or code page 437 like the other sysop files:
//
//   ; a comment
//   YesKey = J
//   YesNoDefaultYes = "[J/n] "
//   ApplicationPending = Willkommen, {1}. ...\nBitte ...
//
// A value is the rest of the line without the blanks at either end; in
// double quotes its blanks are kept. `\n` is a line end and `\\` a
// backslash. A key the board does not know and a key given twice are
// problems; a text the file does not give is shown in English.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/common/text_from_sysop.h"
#include "board/texts/caller_texts.h"

namespace nuvarion::board {

struct CatalogueProblem {
  int line = 0;     // 1-based
  std::string key;  // the entry's key, "" for a line that is none
  std::string text;
};

struct CatalogueFile {
  Catalogue texts;
  // The entries the file gives, in the order of TextEntries(), whether or
  // not their texts could be taken.
  std::vector<bool> given = std::vector<bool>(kTextCount, false);
  std::vector<CatalogueProblem> problems;  // in line order
  std::vector<UnmappedChar> unmapped;      // characters read as '?'
};

// Reads catalogue text (code page 437). Yes and no keys that are not one
// character each, or the same key, are a problem, and both keys and their
// displays stay English: a caller must always be able to answer.
CatalogueFile ParseCatalogue(std::string_view cp437);

// Reads the catalogue file at `path`; false when it cannot be read.
bool LoadCatalogue(const std::string& path, CatalogueFile& file);

// The file of `language` (code page 437, as a caller's record holds it) in
// `language_dir` (ending with '/'), found without regard to letter case;
// the name as it would be when there is none.
std::string CataloguePath(const std::string& language_dir,
                          std::string_view language);

// `texts` as a catalogue file (code page 437, '\n' line ends) that reads
// back as the same texts: every entry, in the order of TextEntries(), after
// `heading` (comment lines, each starting with ';').
std::string CatalogueFileText(const Catalogue& texts, std::string_view heading);

// The entries `file` lacks, in the order of TextEntries().
std::vector<std::string_view> MissingTexts(const CatalogueFile& file);

}  // namespace nuvarion::board
