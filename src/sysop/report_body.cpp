#include "sysop/report_body.h"

#include <algorithm>
#include <cstring>

#include "board/common/byte_scan.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kOpening = " > NewUser information about ";
constexpr std::string_view kClosing = " > Written by ";
constexpr std::string_view kSeparator = " : ";
constexpr size_t kQuestionWidth = 48;

// The questions are padded to 48 columns and the answers to 25: most of a
// line is padding, so it is dropped eight bytes at a step.
std::string_view TrimRight(std::string_view s) {
  return board::TrimSpacesRight(s);
}

bool Blank(std::string_view s) { return TrimRight(s).empty(); }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The lines of a text, taking CR LF, CR or LF as their end. Where the next
// CR and the next LF lie is remembered, so each is searched for once.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    if (cr_ < pos_) cr_ = Find('\r');
    if (lf_ < pos_) lf_ = Find('\n');
    const size_t end = std::min(cr_, lf_);
    line = text_.substr(pos_, end - pos_);
    pos_ = end + (end + 1 < text_.size() && text_[end] == '\r' &&
                          text_[end + 1] == '\n'
                      ? 2
                      : 1);
    return true;
  }

 private:
  size_t Find(char c) const {
    const void* at = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text_.data())
              : text_.size();
  }
  std::string_view text_;
  size_t pos_ = 0, cr_ = 0, lf_ = 0;
};

}  // namespace

namespace {

// A text that ends before the opening line (an empty one too) is cut short.
ReportEnd Parse(std::string_view body, ReportView& out) {
  out.lines.clear();
  out.caller = {};
  std::string_view line;
  bool opened = false;
  Lines text(body);
  while (text.Next(line)) {
    if (!opened) {
      if (Blank(line)) continue;
      if (!StartsWith(line, kOpening)) return ReportEnd::kNotReport;
      out.caller = line.substr(kOpening.size());
      opened = true;
      continue;
    }
    // Questions seldom begin with a space: one byte decides for most lines.
    if (!line.empty() && line[0] == kClosing[0] && StartsWith(line, kClosing))
      return ReportEnd::kWhole;
    // A line with the separator in its place holds a colon, so is never
    // blank: the blank test (a walk over the whole line) is only for the
    // others.
    if (line.size() < kQuestionWidth + kSeparator.size() ||
        line[kQuestionWidth] != kSeparator[0] ||
        line[kQuestionWidth + 1] != kSeparator[1] ||
        line[kQuestionWidth + 2] != kSeparator[2]) {
      if (Blank(line)) continue;
      return ReportEnd::kNotReport;
    }
    out.lines.emplace_back(
        TrimRight(line.substr(0, kQuestionWidth)),
        TrimRight(line.substr(kQuestionWidth + kSeparator.size())));
  }
  return ReportEnd::kCutShort;
}

}  // namespace

bool ParseReportBody(std::string_view body, ReportView& out) {
  return Parse(body, out) == ReportEnd::kWhole;
}

ReportEnd ParseReportPrefix(std::string_view body, ReportView& out) {
  const size_t end = body.find_last_of("\r\n");
  body = end == std::string_view::npos ? std::string_view()
                                       : body.substr(0, end + 1);
  return Parse(body, out);
}

bool ParseReportBody(std::string_view body, NewUserReport& out) {
  ReportView view;
  if (!ParseReportBody(body, view)) return false;
  out.caller = std::string(view.caller);
  out.lines.clear();
  for (const auto& [question, answer] : view.lines)
    out.lines.push_back(ReportLine{std::string(question), std::string(answer)});
  return true;
}

}  // namespace nuvarion::sysop
