#include "sysop/applications.h"

#include <algorithm>
#include <cstring>

#include "board/common/byte_scan.h"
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

// Columns of `utf8` as shown, control characters escaped: printable ASCII,
// nearly every question, is as wide as it is long.
size_t ShownColumns(std::string_view utf8, std::string& scratch) {
  if (!board::AnyByte(utf8, board::kNotPrintableAscii)) return utf8.size();
  scratch.clear();
  board::AppendEscapedControls(scratch, utf8);
  return Columns(scratch);
}

}  // namespace

ApplicationView ViewOf(const Application& a, std::vector<AnswerLine>& lines) {
  lines.clear();
  for (const ReportLine& l : a.lines) lines.emplace_back(l.question, l.answer);
  ApplicationView v;
  v.caller = a.caller;
  v.date = a.date;
  v.status = a.status;
  v.detail = a.detail;
  v.file = a.file;
  v.origin = a.origin;
  v.lines = lines;
  v.state = a.state;
  v.state_detail = a.state_detail;
  return v;
}

bool ListApplications(const board::BoardConfig& board,
                      const AnswerFilter& filter,
                      const std::function<void(ApplicationView&)>& sink,
                      std::vector<std::string>& notes) {
  std::vector<Application> kept;
  bool ok = ReadBadMailApplications(board, filter, kept, notes);
  size_t next_kept = 0;
  std::vector<AnswerLine> kept_lines;
  auto deliver = [&](const std::string_view* before) {
    // Bad-mail applications no later than the next report come first: the
    // answers a session left when it died are kept when the next one
    // starts, in the second its report may be posted.
    while (next_kept < kept.size() &&
           (before == nullptr || kept[next_kept].date <= *before)) {
      ApplicationView v = ViewOf(kept[next_kept++], kept_lines);
      sink(v);
    }
  };
  // A report of the message base goes to `sink` as the export hands it
  // out, its texts where the export keeps them: nothing is copied per line.
  ok = ExportReports(
           board, filter,
           [&](const ReportRows& report) {
             deliver(&report.date);
             ApplicationView v;
             v.caller = report.caller;
             v.date = report.date;
             v.status = kReachedSysop;
             v.origin = report.origin;
             v.lines = report.lines;
             v.printable_ascii = report.printable_ascii;
             sink(v);
           },
           notes) &&
       ok;
  deliver(nullptr);
  return ok;
}

void AppendApplicationText(std::string& out, const ApplicationView& a) {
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
    board::AppendEscapedControls(out, a.origin);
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
  // The questions' column is as wide as the widest as shown, then each
  // line is written straight into `out`.
  if (a.printable_ascii) {
    // Nearly every report: nothing to escape or to count.
    // The block's size is known before a byte is written: it is written
    // in place, without a check of room for every piece.
    size_t width = 0, size = 0;
    for (const auto& [question, answer] : a.lines) {
      width = std::max(width, question.size() + 1);
      size += 2 + question.size() + 2;  // "  ", ':' and the line end
    }
    for (const auto& [question, answer] : a.lines)
      if (!answer.empty()) size += width - question.size() + answer.size();
    const size_t at = out.size();
    out.resize(at + size);
    char* p = out.data() + at;
    for (const auto& [question, answer] : a.lines) {
      *p++ = ' ';
      *p++ = ' ';
      std::memcpy(p, question.data(), question.size());
      p += question.size();
      *p++ = ':';
      if (!answer.empty()) {
        const size_t pad = width - question.size();
        std::memset(p, ' ', pad);
        p += pad;
        std::memcpy(p, answer.data(), answer.size());
        p += answer.size();
      }
      *p++ = '\n';
    }
    return;
  }
  std::string scratch;
  size_t width = 0;
  for (const auto& [question, answer] : a.lines)
    width = std::max(width, ShownColumns(question, scratch) + 1);
  for (const auto& [question, answer] : a.lines) {
    out += "  ";
    const size_t at = out.size();
    board::AppendEscapedControls(out, question);
    const size_t columns = board::AnyByte(question, board::kNotPrintableAscii)
                               ? Columns(std::string_view(out).substr(at))
                               : question.size();
    out += ':';
    if (!answer.empty()) {
      out.append(width - columns, ' ');
      board::AppendEscapedControls(out, answer);
    }
    out += '\n';
  }
}

void AppendApplicationText(std::string& out, const Application& a) {
  std::vector<AnswerLine> lines;
  AppendApplicationText(out, ViewOf(a, lines));
}

void AppendApplicationRows(AnswerWriter& writer, std::string& out,
                           const ApplicationView& a, bool keep_empty) {
  writer.AppendReport(out, ReportRows{a.caller, a.date, a.origin, a.lines},
                      a.status, a.state, keep_empty);
}

void AppendApplicationRows(AnswerWriter& writer, std::string& out,
                           const Application& a, bool keep_empty) {
  std::vector<AnswerLine> lines;
  AppendApplicationRows(writer, out, ViewOf(a, lines), keep_empty);
}

}  // namespace nuvarion::sysop
