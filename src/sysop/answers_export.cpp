#include "sysop/answers_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/messages/jam/jam_base.h"
#include "sysop/problems.h"
#include "sysop/report_body.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kReportSubject = "New User";

bool HasLetter(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// What the callers typed goes into a spreadsheet: a cell that a spreadsheet
// would run as a formula gets a leading apostrophe. Telephone numbers such
// as +49 30 1234 hold no letters and stay as they are.
bool Formula(const std::string& cell) {
  if (cell.empty()) return false;
  const char c = cell[0];
  return c == '=' || c == '@' || c == '\t' || c == '\r' ||
         ((c == '+' || c == '-') && HasLetter(cell));
}

void AppendCsvField(std::string& out, const std::string& raw) {
  const bool formula = Formula(raw);
  if (raw.find_first_of(",\"\r\n") == std::string::npos) {
    if (formula) out += '\'';
    out += raw;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (char c : raw) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Code page 437 as UTF-8; printable ASCII, nearly all of a report, as it is.
void ToUtf8(const std::string& cp437, std::string& out) {
  for (char c : cp437) {
    if (c < 0x20 || c > 0x7E) {
      out = board::Cp437ToUtf8(cp437);
      return;
    }
  }
  out.assign(cp437);
}

bool BaseExists(const std::string& base) {
  struct stat st;
  return ::stat((base + ".jhr").c_str(), &st) == 0 || errno != ENOENT;
}

bool ExportArea(const board::AreaConfig& area, const AnswerFilter& filter,
                const std::function<void(const AnswerRow&)>& sink,
                std::vector<std::string>& notes) {
  const std::string where = "area " + std::to_string(area.number);
  if (!BaseExists(area.base)) return true;  // nothing posted there yet
  board::jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error)) {
    notes.push_back(where + ": " + error);
    return false;
  }
  bool ok = true;
  if (!reader.damage().empty()) {
    notes.push_back(where + ": " + reader.damage());
    ok = false;
  }
  // Headers first: a text is read only for a report the filter keeps.
  board::jam::Message m;
  NewUserReport report;
  AnswerRow row;
  for (size_t i = 0; i < reader.size(); ++i) {
    const auto slot = reader.ReadHeader(i, m, error);
    if (slot == board::jam::BaseReader::Slot::kEmpty) continue;
    auto which = [&] { return where + " message " + std::to_string(reader.NumberAt(i)); };
    if (slot == board::jam::BaseReader::Slot::kDamaged) {
      notes.push_back(which() + ": " + error);
      ok = false;
      continue;
    }
    const std::string* subject = m.Find(board::jam::subfield::kSubject);
    if (subject == nullptr || *subject != kReportSubject) continue;
    if (filter.since && board::DayOfJamStamp(m.header.date_written) < *filter.since) continue;
    if (!reader.ReadText(m.header, m.text, error)) {
      notes.push_back(which() + ": " + error);
      ok = false;
      continue;
    }
    if (!ParseReportBody(m.text, report)) {
      notes.push_back(which() + ": subject \"New User\" but not a new-user report; "
                      "left out");
      continue;
    }
    ToUtf8(report.caller, row.caller);
    row.date = board::FormatJamStamp(m.header.date_written);
    for (const ReportLine& line : report.lines) {
      ToUtf8(line.question, row.question);
      ToUtf8(line.answer, row.answer);
      sink(row);
    }
  }
  return ok;
}

}  // namespace

std::string AnswerHeader(AnswerFormat format) {
  return format == AnswerFormat::kCsv ? "caller,date,question,answer\r\n" : "";
}

std::string FormatAnswer(const AnswerRow& row, AnswerFormat format) {
  std::string out;
  AppendAnswer(out, row, format);
  return out;
}

void AppendAnswer(std::string& out, const AnswerRow& row, AnswerFormat format) {
  if (format == AnswerFormat::kCsv) {
    AppendCsvField(out, row.caller);
    out += ',';
    AppendCsvField(out, row.date);
    out += ',';
    AppendCsvField(out, row.question);
    out += ',';
    AppendCsvField(out, row.answer);
    out += "\r\n";
    return;
  }
  out += "{\"caller\":";
  out += JsonString(row.caller);
  out += ",\"date\":";
  out += JsonString(row.date);
  out += ",\"question\":";
  out += JsonString(row.question);
  out += ",\"answer\":";
  out += JsonString(row.answer);
  out += "}\n";
}

bool ExportAnswers(const board::BoardConfig& board, const AnswerFilter& filter,
                   const std::function<void(const AnswerRow&)>& sink,
                   std::vector<std::string>& notes) {
  std::vector<const board::AreaConfig*> areas;
  for (const board::AreaConfig& a : board.areas) {
    if (filter.area == 0 || a.number == filter.area) areas.push_back(&a);
  }
  std::sort(areas.begin(), areas.end(),
            [](const auto* a, const auto* b) { return a->number < b->number; });
  bool ok = true;
  for (const board::AreaConfig* a : areas) ok = ExportArea(*a, filter, sink, notes) && ok;
  return ok;
}

}  // namespace nuvarion::sysop
