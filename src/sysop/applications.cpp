#include "sysop/applications.h"

#include <algorithm>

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
                      const std::function<void(Application&)>& sink,
                      std::vector<std::string>& notes) {
  std::vector<Application> kept;
  bool ok = ReadBadMailApplications(board, filter, kept, notes);
  size_t next_kept = 0;
  // One application at a time, its strings and lines used again for the
  // next report: a base of a million reports allocates nothing per line.
  Application current;
  bool open = false;
  size_t used = 0;  // lines of `current` that are this report's
  auto deliver = [&](const std::string* before) {
    // Bad-mail applications no later than the next report come first: the
    // answers a session left when it died are kept when the next one
    // starts, in the second its report may be posted.
    while (next_kept < kept.size() &&
           (before == nullptr || kept[next_kept].date <= *before))
      sink(kept[next_kept++]);
  };
  auto finish_current = [&] {
    if (!open) return;
    current.lines.resize(used);
    deliver(&current.date);
    sink(current);
    open = false;
  };
  ok = ExportAnswers(
           board, filter,
           [&](const AnswerRow& row) {
             if (used == current.lines.size()) current.lines.emplace_back();
             current.lines[used].question.assign(row.question);
             current.lines[used].answer.assign(row.answer);
             ++used;
           },
           notes,
           [&](const AnswerRow& head) {
             finish_current();
             open = true;
             used = 0;
             current.caller.assign(head.caller);
             current.date.assign(head.date);
             current.origin.assign(head.origin);
             current.status = kReachedSysop;
             current.detail.clear();
             current.file.clear();
             current.area = 0;
           }) &&
       ok;
  finish_current();
  deliver(nullptr);
  return ok;
}

void AppendApplicationText(std::string& out, const Application& a) {
  board::AppendEscapedControls(out, a.caller);
  out += "  ";
  out += a.date;
  out += "\n  ";
  out += a.status;
  if (!a.detail.empty()) {
    out += ": ";
    board::AppendEscapedControls(out, a.detail);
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
    board::AppendEscapedControls(out, a.file);
    out += '\n';
  }
  if (a.lines.empty()) {
    out += "  (no answers)\n";
    return;
  }
  // The questions' column is as wide as the widest: measured on the text
  // as shown, then each line written straight into `out`.
  size_t width = 0;
  std::string shown;
  for (const ReportLine& l : a.lines) {
    shown.clear();
    board::AppendEscapedControls(shown, l.question);
    width = std::max(width, Columns(shown) + 1);
  }
  for (const ReportLine& l : a.lines) {
    out += "  ";
    const size_t question = out.size();
    board::AppendEscapedControls(out, l.question);
    out += ':';
    if (!l.answer.empty()) {
      out.append(width + 1 - Columns(std::string_view(out).substr(question)),
                 ' ');
      board::AppendEscapedControls(out, l.answer);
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
