// Reads back the new-user report the questionnaire posts to the sysop: the
// caller's name and every question with its answer, from the body's fixed
// layout:
//
//    (one space)
//    > NewUser information about <caller>
//   (empty)
//   <question, padded to 48> : <answer, padded to 25>     one per question
//   (empty)
//    > Written by <program and version>
//
// Texts stay in code page 437, as the message base keeps them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvarion::sysop {

struct ReportLine {
  std::string question;
  std::string answer;
};

struct NewUserReport {
  std::string caller;
  std::vector<ReportLine> lines;
};

// False when the body is not in that layout.
// Line ends may be CR (as a JAM base keeps them), CR LF or LF; anything
// after the closing line (a tear line, an origin line) is ignored. The
// padding cannot be told from spaces the caller typed at the end of an
// answer, so trailing blanks are dropped.
bool ParseReportBody(std::string_view body, NewUserReport& out);

// The same in place: the views point into `body` (`out` holds part of the
// report when false). For readers of many reports.
struct ReportView {
  std::string_view caller;
  std::vector<std::pair<std::string_view, std::string_view>>
      lines;  // question, answer
};
bool ParseReportBody(std::string_view body, ReportView& out);

// A report that may have been cut short: the file of a session that ended
// before the questionnaire did. Every whole line before the end is read; a
// last line without its line end (written halfway) is left out.
enum class ReportEnd { kWhole, kCutShort, kNotReport };
ReportEnd ParseReportPrefix(std::string_view body, ReportView& out);

}  // namespace nuvarion::sysop
