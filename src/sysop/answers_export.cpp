#include "sysop/answers_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/common/sysop_view.h"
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
std::string Neutralised(const std::string& cell) {
  if (cell.empty()) return cell;
  const char c = cell[0];
  const bool formula = c == '=' || c == '@' || c == '\t' || c == '\r' ||
                       ((c == '+' || c == '-') && HasLetter(cell));
  return formula ? "'" + cell : cell;
}

// Control bytes are written as \xNN, so no cell holds one raw (JSON writes
// them with its own \u escapes instead).
std::string CsvField(const std::string& raw) {
  const std::string cell = Neutralised(board::EscapeControls(raw));
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool BaseExists(const std::string& base) {
  struct stat st;
  return ::stat((base + ".jhr").c_str(), &st) == 0 || errno != ENOENT;
}

bool ExportArea(const board::AreaConfig& area, std::chrono::milliseconds lock_wait,
                const AnswerFilter& filter,
                const std::function<void(const AnswerRow&)>& sink,
                std::vector<std::string>& notes) {
  const std::string where = "area " + std::to_string(area.number);
  if (!BaseExists(area.base)) return true;  // nothing posted there yet
  board::jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
    notes.push_back(where + ": " + error);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < reader.size(); ++i) {
    board::jam::Message m;
    const auto slot = reader.Read(i, m, error);
    const std::string which = where + " message " + std::to_string(reader.NumberAt(i));
    if (slot == board::jam::BaseReader::Slot::kEmpty) continue;
    if (slot == board::jam::BaseReader::Slot::kDamaged) {
      notes.push_back(which + ": " + error);
      ok = false;
      continue;
    }
    if (m.header.attribute & board::jam::attribute::kDeleted) continue;
    const std::string* subject = m.Find(board::jam::subfield::kSubject);
    if (subject == nullptr || *subject != kReportSubject) continue;
    if (filter.since && board::DayOfJamStamp(m.header.date_written) < *filter.since) continue;
    NewUserReport report;
    if (!ParseReportBody(m.text, report)) {
      notes.push_back(which + ": subject \"New User\" but not a new-user report; "
                      "left out");
      continue;
    }
    AnswerRow row;
    row.caller = board::Cp437ToUtf8(report.caller);
    row.date = board::FormatJamStamp(m.header.date_written);
    for (const ReportLine& line : report.lines) {
      row.question = board::Cp437ToUtf8(line.question);
      row.answer = board::Cp437ToUtf8(line.answer);
      sink(row);
    }
  }
  return ok;
}

}  // namespace

std::string CsvCell(const std::string& utf8) { return CsvField(utf8); }

std::string AnswerHeader(AnswerFormat format) {
  switch (format) {
    case AnswerFormat::kCsv: return "caller,date,question,answer\r\n";
    case AnswerFormat::kJson: return "[";
    case AnswerFormat::kJsonLines: return "";
  }
  return "";
}

std::string FormatAnswer(const AnswerRow& row, AnswerFormat format, bool first) {
  if (format == AnswerFormat::kCsv) {
    return CsvField(row.caller) + "," + CsvField(row.date) + "," +
           CsvField(row.question) + "," + CsvField(row.answer) + "\r\n";
  }
  const std::string object = "{\"caller\":" + JsonString(row.caller) +
                             ",\"date\":" + JsonString(row.date) +
                             ",\"question\":" + JsonString(row.question) +
                             ",\"answer\":" + JsonString(row.answer) + "}";
  if (format == AnswerFormat::kJson) return (first ? "\n" : ",\n") + object;
  return object + "\n";
}

std::string AnswerFooter(AnswerFormat format, bool any_rows) {
  if (format != AnswerFormat::kJson) return "";
  return any_rows ? "\n]\n" : "]\n";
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
  for (const board::AreaConfig* a : areas) ok = ExportArea(*a, std::chrono::seconds(board.lock_wait_seconds), filter, sink, notes) && ok;
  return ok;
}

}  // namespace nuvarion::sysop
