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

// False when the body is not in that layout (`out` then holds part of it).
// Line ends may be CR (as a JAM base keeps them), CR LF or LF; anything
// after the closing line (a tear line, an origin line) is ignored. The
// padding cannot be told from spaces the caller typed at the end of an
// answer, so trailing blanks are dropped.
bool ParseReportBody(std::string_view body, NewUserReport& out);

}  // namespace nuvarion::sysop
