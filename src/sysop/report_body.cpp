#include "sysop/report_body.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kOpening = " > NewUser information about ";
constexpr std::string_view kClosing = " > Written by ";
constexpr std::string_view kSeparator = " : ";
constexpr size_t kQuestionWidth = 48;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool Blank(std::string_view s) { return TrimRight(s).empty(); }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The next line of `text`, taking CR LF, CR or LF as its end.
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const size_t end = text.find_first_of("\r\n");
  line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    const size_t skip = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    text.remove_prefix(end + skip);
  }
  return true;
}

}  // namespace

bool ParseReportBody(std::string_view body, NewUserReport& out) {
  // Parsed straight into `out`, reusing its strings: an export parses a
  // million reports into one.
  size_t lines = 0;
  std::string_view line;
  bool opened = false;
  while (NextLine(body, line)) {
    if (!opened) {
      if (Blank(line)) continue;
      if (!StartsWith(line, kOpening)) return false;
      const std::string_view caller = line.substr(kOpening.size());
      out.caller.assign(caller.data(), caller.size());
      opened = true;
      continue;
    }
    if (StartsWith(line, kClosing)) {
      out.lines.resize(lines);
      return true;
    }
    if (Blank(line)) continue;
    if (line.size() < kQuestionWidth + kSeparator.size() ||
        line.substr(kQuestionWidth, kSeparator.size()) != kSeparator)
      return false;
    if (lines == out.lines.size()) out.lines.emplace_back();
    ReportLine& l = out.lines[lines++];
    const std::string_view question = TrimRight(line.substr(0, kQuestionWidth));
    const std::string_view answer = TrimRight(line.substr(kQuestionWidth + kSeparator.size()));
    l.question.assign(question.data(), question.size());
    l.answer.assign(answer.data(), answer.size());
  }
  return false;  // no closing line: cut off or not a report
}

}  // namespace nuvarion::sysop
