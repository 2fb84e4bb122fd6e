#include "sysop/answers_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "board/common/byte_scan.h"
#include "board/common/calendar.h"
#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/messages/jam/base_exists.h"
#include "board/messages/jam/jam_base.h"
#include "sysop/problems.h"
#include "sysop/report_body.h"

namespace nuvarion::sysop {
namespace {

constexpr std::string_view kReportSubject = "New User";

bool HasLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c));
  });
}

// What the callers typed goes into a spreadsheet: a cell that a spreadsheet
// would run as a formula gets a leading apostrophe. Telephone numbers such
// as +49 30 1234 hold no letters and stay as they are.
bool Formula(std::string_view cell) {
  if (cell.empty()) return false;
  const char c = cell[0];
  return c == '=' || c == '@' || c == '\t' || c == '\r' ||
         ((c == '+' || c == '-') && HasLetter(cell));
}

// A byte that makes a CSV cell quoted.
constexpr auto kCsvQuoted = [](uint64_t x) {
  return board::ByteIs(x, ',') | board::ByteIs(x, '"');
};
// Either of those or a byte that may begin a control character.
constexpr auto kCsvSpecial = [](uint64_t x) {
  return kCsvQuoted(x) | board::kMayBeginControl(x);
};

// Control bytes are written as \xNN, so no cell holds one raw (JSON writes
// them with its own \u escapes instead).
void AppendCsvField(std::string& out, std::string_view raw_in) {
  // Nearly every cell is a run of plain bytes: one test of the whole.
  if (!board::AnyByte(raw_in, kCsvSpecial)) {
    if (Formula(raw_in)) out += '\'';
    out.append(raw_in);
    return;
  }
  std::string escaped;
  std::string_view raw = raw_in;
  if (board::AnyByte(raw, board::kMayBeginControl)) {
    escaped = board::EscapeControls(raw_in);
    raw = escaped;
  }
  const bool formula = Formula(raw);
  if (!board::AnyByte(raw, kCsvQuoted)) {
    if (formula) out += '\'';
    out.append(raw);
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

// Code page 437 as UTF-8. Printable ASCII, nearly all of a report, is the
// same bytes in both and stays where it is; anything else is converted onto
// the end of `converted`, whose room the caller reserved beforehand so that
// the views handed out before stay valid.
// `printable_ascii` is cleared where `cp437` is not.
[[gnu::noinline]] std::string_view Converted(std::string_view cp437,
                                             std::string& converted,
                                             bool& printable_ascii) {
  printable_ascii = false;
  const size_t at = converted.size();
  converted += board::Cp437ToUtf8(cp437);
  return std::string_view(converted).substr(at);
}
inline std::string_view ToUtf8(std::string_view cp437, std::string& converted,
                               bool& printable_ascii) {
  if (!board::AnyByte(cp437, board::kNotPrintableAscii)) return cp437;
  return Converted(cp437, converted, printable_ascii);
}

// "YYYY-MM-DD HH:MM:SS" of JAM stamps; the day is formatted once for all the
// reports of that day.
class StampText {
 public:
  void Format(uint32_t stamp, std::string& out) {
    const uint32_t day = stamp / 86400;
    if (day != day_) {
      day_ = day;
      date_ = board::FormatJamStamp(day * 86400).substr(0, 11);
    }
    const uint32_t s = stamp % 86400;
    const uint32_t parts[3] = {s / 3600, s / 60 % 60, s % 60};
    char time[8];
    for (int i = 0; i < 3; ++i) {
      time[i * 3] = static_cast<char>('0' + parts[i] / 10);
      time[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
      if (i < 2) time[i * 3 + 2] = ':';
    }
    out = date_;
    out.append(time, 8);
  }

 private:
  uint32_t day_ = UINT32_MAX;
  std::string date_;
};

bool ExportArea(const board::AreaConfig& area,
                std::chrono::milliseconds lock_wait, const AnswerFilter& filter,
                const std::function<void(const ReportRows&)>& sink,
                std::vector<std::string>& notes) {
  const std::string where = "area " + std::to_string(area.number);
  if (!board::jam::BaseExists(area.base))
    return true;  // nothing posted there yet
  board::jam::BaseReader reader;
  std::string error;
  if (!reader.Open(area.base, error, platform::LockWait{lock_wait, nullptr})) {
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
  ReportView report;
  StampText stamps;
  std::string date, origin, converted;
  std::vector<AnswerLine> lines;
  ReportRows rows;
  for (size_t i = 0; i < reader.size(); ++i) {
    const auto slot = reader.ReadHeader(i, m, error);
    if (slot == board::jam::BaseReader::Slot::kEmpty) continue;
    auto which = [&] {
      return where + " message " + std::to_string(reader.NumberAt(i));
    };
    if (slot == board::jam::BaseReader::Slot::kDamaged) {
      notes.push_back(which() + ": " + error);
      ok = false;
      continue;
    }
    const std::string* subject = m.Find(board::jam::subfield::kSubject);
    if (subject == nullptr || *subject != kReportSubject) continue;
    if (filter.since &&
        board::DayOfJamStamp(m.header.date_written) < *filter.since)
      continue;
    if (!reader.ReadText(m.header, m.text, error)) {
      notes.push_back(which() + ": " + error);
      ok = false;
      continue;
    }
    // JAM texts hold no NUL: a .jdt zeroed where the report should be
    // (a disk that lost its blocks) is damage, never a message to pass over.
    if (m.text.find('\0') != std::string::npos) {
      notes.push_back(which() + ": its text in " + area.base +
                      ".jdt holds NUL bytes where the report should be: the "
                      "file is damaged; left out");
      ok = false;
      continue;
    }
    if (!ParseReportBody(m.text, report)) {
      notes.push_back(which() +
                      ": subject \"New User\" but not a new-user report; "
                      "left out");
      continue;
    }
    // Every field is a part of the text, and a byte of code page 437 is at
    // most three of UTF-8: with this room no conversion moves the buffer.
    converted.clear();
    converted.reserve(3 * m.text.size());
    bool caller_ascii = true;
    rows.caller = ToUtf8(report.caller, converted, caller_ascii);
    const std::string* from = m.Find(board::jam::subfield::kOAddress);
    if (from == nullptr) {
      rows.origin = {};
    } else if (!board::AnyByte(*from, board::kNotPrintableAscii)) {
      rows.origin = *from;
    } else {
      origin = board::SysopText(*from);
      rows.origin = origin;
    }
    stamps.Format(m.header.date_written, date);
    rows.date = date;
    lines.clear();
    rows.printable_ascii = true;
    for (const auto& [question, answer] : report.lines)
      lines.emplace_back(ToUtf8(question, converted, rows.printable_ascii),
                         ToUtf8(answer, converted, rows.printable_ascii));
    rows.lines = lines;
    sink(rows);
  }
  return ok;
}

}  // namespace

std::string CsvCell(const std::string& utf8) {
  std::string cell;
  AppendCsvField(cell, utf8);
  return cell;
}

std::optional<AnswerFormat> AnswerFormatNamed(std::string_view name) {
  if (name == "csv") return AnswerFormat::kCsv;
  if (name == "json") return AnswerFormat::kJson;
  if (name == "jsonl") return AnswerFormat::kJsonLines;
  return std::nullopt;
}

std::string AnswerHeader(AnswerFormat format, bool with_status,
                         bool with_state) {
  switch (format) {
    case AnswerFormat::kCsv:
      return with_state ? "caller,date,question,answer,status,state,origin\r\n"
             : with_status ? "caller,date,question,answer,status,origin\r\n"
                           : "caller,date,question,answer,origin\r\n";
    case AnswerFormat::kJson:
      return "[";
    case AnswerFormat::kJsonLines:
      return "";
  }
  return "";
}

std::string FormatAnswer(const AnswerRow& row, AnswerFormat format,
                         bool first) {
  std::string out;
  AnswerWriter(format, first).Append(out, row);
  return out;
}

void AppendAnswer(std::string& out, const AnswerRow& row, AnswerFormat format) {
  AnswerWriter(format).Append(out, row);
}

std::string AnswerFooter(AnswerFormat format, bool any_rows) {
  if (format != AnswerFormat::kJson) return "";
  return any_rows ? "\n]\n" : "]\n";
}

void AnswerWriter::Finish(std::string& out) const {
  out += AnswerFooter(format_, !first_);
}

void AnswerWriter::Append(std::string& out, const AnswerRow& row) {
  const AnswerLine line(row.question, row.answer);
  AppendReport(out, ReportRows{row.caller, row.date, row.origin, {&line, 1}},
               row.status, row.state);
}

void AnswerWriter::AppendField(std::string& out, std::string_view utf8) const {
  if (format_ == AnswerFormat::kCsv) {
    AppendCsvField(out, utf8);
  } else {
    AppendJsonString(out, utf8);
  }
}

void AnswerWriter::AppendReport(std::string& out, const ReportRows& report,
                                std::string_view status, std::string_view state,
                                bool keep_empty) {
  if (report.lines.empty() && !keep_empty) return;
  const bool csv = format_ == AnswerFormat::kCsv;
  head_.clear();
  tail_.clear();
  if (csv) {
    AppendCsvField(head_, report.caller);
    head_ += ',';
    AppendCsvField(head_, report.date);
    head_ += ',';
  } else {
    head_ += "{\"caller\":";
    AppendJsonString(head_, report.caller);
    head_ += ",\"date\":";
    AppendJsonString(head_, report.date);
    head_ += ",\"question\":";
  }
  if (with_status_) {
    tail_ += csv ? "," : ",\"status\":";
    AppendField(tail_, status);
  }
  if (with_state_) {
    tail_ += csv ? "," : ",\"state\":";
    AppendField(tail_, state);
  }
  tail_ += csv ? "," : ",\"origin\":";
  AppendField(tail_, report.origin);
  tail_ += csv ? "\r\n" : format_ == AnswerFormat::kJson ? "}" : "}\n";
  auto row = [&](std::string_view question, std::string_view answer) {
    // In a JSON array the line end comes before the row, with the comma
    // that divides it from the one before.
    if (format_ == AnswerFormat::kJson) out += first_ ? "\n" : ",\n";
    first_ = false;
    out += head_;
    AppendField(out, question);
    out += csv ? "," : ",\"answer\":";
    AppendField(out, answer);
    out += tail_;
  };
  if (report.lines.empty()) row({}, {});
  for (const auto& [question, answer] : report.lines) row(question, answer);
}

bool ExportReports(const board::BoardConfig& board, const AnswerFilter& filter,
                   const std::function<void(const ReportRows&)>& sink,
                   std::vector<std::string>& notes) {
  std::vector<const board::AreaConfig*> areas;
  for (const board::AreaConfig& a : board.areas) {
    if (filter.area == 0 || a.number == filter.area) areas.push_back(&a);
  }
  std::sort(areas.begin(), areas.end(),
            [](const auto* a, const auto* b) { return a->number < b->number; });
  bool ok = true;
  for (const board::AreaConfig* a : areas)
    ok = ExportArea(*a, std::chrono::seconds(board.lock_wait_seconds), filter,
                    sink, notes) &&
         ok;
  return ok;
}

bool ExportAnswers(const board::BoardConfig& board, const AnswerFilter& filter,
                   const std::function<void(const AnswerRow&)>& sink,
                   std::vector<std::string>& notes,
                   const std::function<void(const AnswerRow&)>& on_report) {
  AnswerRow row;
  return ExportReports(
      board, filter,
      [&](const ReportRows& report) {
        row.caller.assign(report.caller);
        row.date.assign(report.date);
        row.origin.assign(report.origin);
        if (on_report) {
          row.question.clear();
          row.answer.clear();
          on_report(row);
        }
        for (const auto& [question, answer] : report.lines) {
          row.question.assign(question);
          row.answer.assign(answer);
          sink(row);
        }
      },
      notes);
}

}  // namespace nuvarion::sysop
