#include "board/terminal/code_page_probe.h"

#include <algorithm>

#include "board/texts/caller_texts.h"

namespace nuvarion::board {
namespace {

// More digits than any screen has rows or columns: not a report.
constexpr int kMaxDigits = 4;

enum : int {
  kNone,      // nothing of a report yet
  kAfterEsc,  // ESC
  kRowFirst,  // ESC [
  kRow,       // ESC [ digits
  kColFirst,  // ESC [ digits ;
  kCol,       // ESC [ digits ; digits
};

}  // namespace

std::string CodePageQuestion() {
  // Shown before the terminal's code page is known: only ASCII is the same
  // on every terminal.
  auto ascii = [](std::string text) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '\n') c = '?';
    return text;
  };
  return "\r\n" + ascii(Text(TextId::kCodePageQuestion)) +
         "\r\n"
         "  1)  \xC3\xA4 \xC3\xB6 \xC3\xBC\r\n"
         "  2)  \x84 \x94 \x81\r\n" +
         ascii(Text(TextId::kCodePageChoice));
}

TerminalCodePage CodePageAnswer(std::string_view typed, size_t& after) {
  size_t i = 0;
  while (i < typed.size()) {
    const char c = typed[i++];
    if (c == '\x1b') {
      // ESC [ or ESC O, parameters, a final byte; or ESC and one byte.
      if (i < typed.size() && (typed[i] == '[' || typed[i] == 'O')) {
        ++i;
        while (i < typed.size() && typed[i] >= 0x20 && typed[i] <= 0x3F) ++i;
      }
      if (i < typed.size()) ++i;
      continue;
    }
    if (c != '1' && c != '2') continue;
    if (i < typed.size() && typed[i] == '\r') {
      ++i;
      if (i < typed.size() && (typed[i] == '\n' || typed[i] == '\0')) ++i;
    } else if (i < typed.size() && typed[i] == '\n') {
      ++i;
    }
    after = i;
    return c == '1' ? TerminalCodePage::kUtf8 : TerminalCodePage::kCp437;
  }
  return TerminalCodePage::kUnknown;
}

TerminalCodePage CodePageFromColumns(int before, int after) {
  if (after - before == 1) return TerminalCodePage::kUtf8;
  if (after - before == 2) return TerminalCodePage::kCp437;
  return TerminalCodePage::kUnknown;
}

void CursorReports::Keep(std::string_view bytes) {
  const size_t room = kKeepLimit - std::min(kKeepLimit, other_.size());
  other_.append(bytes.substr(0, room));
}

void CursorReports::Feed(std::string_view bytes) {
  for (char c : bytes) Take(c);
}

void CursorReports::Take(char c) {
  const bool digit = c >= '0' && c <= '9';
  switch (state_) {
    case kNone:
      break;
    case kAfterEsc:
      if (c == '[') {
        candidate_ += c;
        state_ = kRowFirst;
        digits_ = 0;
        return;
      }
      break;
    case kRowFirst:
    case kRow:
      if (digit && digits_ < kMaxDigits) {
        candidate_ += c;
        ++digits_;
        state_ = kRow;
        return;
      }
      if (c == ';' && state_ == kRow) {
        candidate_ += c;
        state_ = kColFirst;
        digits_ = 0;
        column_ = 0;
        return;
      }
      break;
    case kColFirst:
    case kCol:
      if (digit && digits_ < kMaxDigits) {
        candidate_ += c;
        ++digits_;
        column_ = column_ * 10 + (c - '0');
        state_ = kCol;
        return;
      }
      if (c == 'R' && state_ == kCol) {
        if (columns_.size() < kReportLimit) columns_.push_back(column_);
        candidate_.clear();
        state_ = kNone;
        return;
      }
      break;
  }
  // Not (or no longer) a report: what looked like one was typed.
  Keep(candidate_);
  candidate_.clear();
  state_ = kNone;
  if (c == '\x1b') {
    candidate_ = c;
    state_ = kAfterEsc;
    return;
  }
  Keep(std::string_view(&c, 1));
}

std::string CursorReports::TakeOther() {
  std::string out;
  out.swap(other_);
  return out;
}

std::string CursorReports::TakeRest() {
  Keep(candidate_);
  candidate_.clear();
  state_ = kNone;
  std::string out;
  out.swap(other_);
  return out;
}

}  // namespace nuvarion::board
