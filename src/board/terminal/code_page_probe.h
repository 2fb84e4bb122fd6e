// Finding out whether a caller's terminal shows UTF-8 or code page 437.
// The board asks for the cursor position (ESC [6n) before and after a
// character that is two bytes in UTF-8: a UTF-8 terminal moves one column,
// a code page 437 terminal (any 8-bit one) two. A terminal that does not
// answer is asked one question whose choices are drawn in both encodings.
// The bytes here are the board's dialogue; the waiting is CodePageFinder's
// (code_page_finder.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvarion::board {

enum class TerminalCodePage { kUnknown, kUtf8, kCp437 };

// What the board sends to measure: back to the line's start, a report, the
// two bytes of "ä" in UTF-8, another report.
inline constexpr std::string_view kCodePageProbe = "\r\x1b[6n\xC3\xA4\x1b[6n";
// Takes the test character off the screen again.
inline constexpr std::string_view kCodePageProbeErase = "\r\x1b[K";

// The question for a terminal that sent no reports, its line 1 in UTF-8
// and its line 2 in code page 437; the caller answers with 1 or 2.
std::string CodePageQuestion();
// The answer in what the caller typed: the first 1 or 2 that is not part
// of an escape sequence (a function key's ESC [11~ holds digits too);
// kUnknown when there is none. `after` is set past the answer and an Enter
// typed with it (CR, CR LF, CR NUL or LF).
TerminalCodePage CodePageAnswer(std::string_view typed, size_t& after);

// The code page that moving from column `before` to column `after` over
// the test character shows; kUnknown for any other step (a terminal that
// did not move, or wrapped).
TerminalCodePage CodePageFromColumns(int before, int after);

// Takes cursor position reports (ESC [ row ; col R) out of what the caller's
// terminal sends, keeping every other byte in order. A report may arrive
// in pieces; bytes that only looked like the start of one are kept as
// typed. Only `kKeepLimit` other bytes and the first `kReportLimit` reports
// are kept; the rest are dropped, so that a terminal (or a caller posing as
// one) that sends reports without end holds no more memory than one that
// sends two.
class CursorReports {
 public:
  static constexpr size_t kKeepLimit = 4096;
  static constexpr size_t kReportLimit = 2;

  void Feed(std::string_view bytes);
  // The columns of the first reports, in order (1 is the first column).
  const std::vector<int>& columns() const { return columns_; }
  // The bytes that were no report so far; a report still half received
  // waits for the rest.
  std::string TakeOther();
  // The same with a half-received report among them (it was typed after
  // all); the reader starts afresh.
  std::string TakeRest();

 private:
  void Keep(std::string_view bytes);
  void Take(char c);

  std::vector<int> columns_;
  std::string other_;
  std::string candidate_;  // the start of what may be a report
  int state_ = 0;          // how far into ESC [ row ; col R
  int digits_ = 0;         // digits of the current number
  int column_ = 0;
};

}  // namespace nuvarion::board
