// Text the sysop writes (INI files, board.ini, the welcome template, screens)
// comes from a Linux editor in UTF-8 or from a DOS board in code page 437;
// the module reads code page 437 only. The choice is made once for a whole
// file: a text that is valid UTF-8 and holds a character that could not be
// code page 437 art is UTF-8 (Utf8TextDetector says which tell), anything
// else is code page 437 as stored (plain ASCII reads the same either way). Only
// the text before a Ctrl-Z counts: what follows it (a SAUCE record) is no text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/common/utf8.h"

namespace nuvarion::board {

// A character of a UTF-8 text with no code page 437 form; it reads as '?'.
struct UnmappedChar {
  int line = 0;      // 1-based
  std::string utf8;  // the character as written
};

// Incremental form of the whole-file test: feed the text in pieces.
class Utf8TextDetector {
 public:
  // Feeds the next bytes; returns false once the text cannot be UTF-8.
  bool Feed(std::string_view bytes);
  // True when everything fed is valid UTF-8 with a character that tells it
  // from code page 437 art, and no character is cut short at the end.
  bool IsUtf8() const { return !invalid_ && telling_ && !decoder_.pending(); }

 private:
  Utf8Decoder decoder_;
  bool invalid_ = false;
  bool telling_ = false;
  // The character being decoded: its length so far, whether all its bytes
  // are art bytes, whether an ASCII letter stood before it.
  int sequence_length_ = 0;
  bool sequence_art_ = false;
  bool sequence_after_letter_ = false;
  bool after_letter_ = false;      // the last byte was an ASCII letter
  bool art_pair_waiting_ = false;  // an art-like pair just ended: a letter
                                   // next tells it is UTF-8 after all
};

// The whole-file test for a text held whole (Ctrl-Z and what follows it are
// left out).
bool IsUtf8Text(std::string_view bytes);

// Converts UTF-8 text to code page 437 piece by piece (a character cut at
// the end of a piece is finished by the next), counting lines for the
// characters it cannot map. Control characters pass unchanged; a byte-order
// mark at the start is dropped.
class Utf8ToCp437Stream {
 public:
  void Convert(std::string_view utf8, std::string& out,
               std::vector<UnmappedChar>* unmapped = nullptr);
  // Whether a character is cut short at the end of what was converted.
  bool pending() const { return decoder_.pending(); }
  // Text went past the stream as it is (ASCII, between whole characters):
  // a byte-order mark after it is no mark at the start of the text. Lines
  // of it are not counted, so `unmapped` would then name wrong lines.
  void ContinuesText() { at_start_ = false; }

 private:
  Utf8Decoder decoder_;
  std::string pending_;  // the bytes of a character not yet whole
  int line_ = 1;
  bool at_start_ = true;
};

// The text before any Ctrl-Z, in code page 437: converted when it is UTF-8
// (a byte-order mark at its start dropped), unchanged otherwise. Characters
// with no code page 437 form become '?' and are listed in `unmapped`.
std::string SysopTextToCp437(std::string_view bytes,
                             std::vector<UnmappedChar>* unmapped = nullptr);

// Reads a sysop's text file whole (see SysopTextToCp437); false when it
// cannot be read.
bool ReadSysopText(const std::string& path, std::string& cp437,
                   std::vector<UnmappedChar>* unmapped = nullptr);

// Lets the module's own text-file reads see the sysop's UTF-8 files in code
// page 437: installed for a run, it converts every file read as text except
// those in `work_dir`, the node directory where the run's own files (written
// in code page 437 by the module) live. Removed again on destruction.
class SysopTextReads {
 public:
  explicit SysopTextReads(std::string work_dir);
  ~SysopTextReads();
  SysopTextReads(const SysopTextReads&) = delete;
  SysopTextReads& operator=(const SysopTextReads&) = delete;
};

}  // namespace nuvarion::board
