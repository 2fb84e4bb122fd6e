#include "sysop/applications.h"

#include <algorithm>
#include <optional>

#include "board/common/text_for_sysop.h"

namespace nuvarion::sysop {
namespace {

// Characters as a terminal shows them: UTF-8 continuation bytes take no
// column.
size_t Columns(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool ListApplications(const board::BoardConfig& board,
                      const AnswerFilter& filter,
                      const std::function<void(const Application&)>& sink,
                      std::vector<std::string>& notes) {
  std::vector<Application> kept;
  bool ok = ReadBadMailApplications(board, filter, kept, notes);
  size_t next_kept = 0;
  std::optional<Application> current;
  auto deliver = [&](const std::string* before) {
    // Bad-mail applications no later than the next report come first: the
    // answers a session left when it died are kept when the next one
    // starts, in the second its report may be posted.
    while (next_kept < kept.size() &&
           (before == nullptr || kept[next_kept].date <= *before))
      sink(kept[next_kept++]);
  };
  auto finish_current = [&] {
    if (!current) return;
    deliver(&current->date);
    sink(*current);
    current.reset();
  };
  ok = ExportAnswers(
           board, filter,
           [&](const AnswerRow& row) {
             current->lines.push_back(ReportLine{row.question, row.answer});
           },
           notes,
           [&](const AnswerRow& head) {
             finish_current();
             current.emplace();
             current->caller = head.caller;
             current->date = head.date;
             current->origin = head.origin;
             current->status = kReachedSysop;
           }) &&
       ok;
  finish_current();
  deliver(nullptr);
  return ok;
}

void AppendApplicationText(std::string& out, const Application& a) {
  out += board::EscapeControls(a.caller);
  out += "  ";
  out += a.date;
  out += "\n  ";
  out += a.status;
  if (!a.detail.empty()) {
    out += ": ";
    out += board::EscapeControls(a.detail);
  }
  out += '\n';
  if (!a.state.empty()) {
    out += "  application ";
    out += a.state_detail.empty() ? a.state : a.state_detail;
    out += '\n';
  }
  if (!a.origin.empty()) {
    out += "  from ";
    out += board::EscapeControls(a.origin);
    out += '\n';
  }
  if (!a.file.empty()) {
    out += "  kept in ";
    out += board::EscapeControls(a.file);
    out += '\n';
  }
  if (a.lines.empty()) {
    out += "  (no answers)\n";
    return;
  }
  std::vector<std::string> questions;
  size_t width = 0;
  for (const ReportLine& l : a.lines) {
    questions.push_back(board::EscapeControls(l.question) + ":");
    width = std::max(width, Columns(questions.back()));
  }
  for (size_t i = 0; i < a.lines.size(); ++i) {
    out += "  ";
    out += questions[i];
    const std::string answer = board::EscapeControls(a.lines[i].answer);
    if (!answer.empty()) {
      out.append(width + 1 - Columns(questions[i]), ' ');
      out += answer;
    }
    out += '\n';
  }
}

void AppendApplicationRows(AnswerWriter& writer, std::string& out,
                           const Application& a, bool keep_empty) {
  AnswerRow row;
  row.caller = a.caller;
  row.date = a.date;
  row.status = a.status;
  row.state = a.state;
  row.origin = a.origin;
  if (a.lines.empty() && keep_empty) writer.Append(out, row);
  for (const ReportLine& l : a.lines) {
    row.question = l.question;
    row.answer = l.answer;
    writer.Append(out, row);
  }
}

}  // namespace nuvarion::sysop
