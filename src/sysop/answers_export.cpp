#include "sysop/answers_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

bool HasLetter(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c));
  });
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

// Control bytes are written as \xNN, so no cell holds one raw (JSON writes
// them with its own \u escapes instead).
void AppendCsvField(std::string& out, const std::string& raw_in) {
  // Tables, not find_first_of, which runs a memchr over its set per byte.
  // 1: the cell must be quoted; 2: it may hold a control character (C0,
  // DEL, or the lead byte of a C1 one in UTF-8) to escape.
  static constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 2;
    t[0x7F] = 2;
    t[0xC2] = 2;
    t[static_cast<unsigned char>(',')] = 1;
    t[static_cast<unsigned char>('"')] = 1;
    return t;
  }();
  // Eight bytes at a step, the table for the rest: a byte equal to c is a
  // zero byte of x ^ c, and a zero byte or one below 0x20 sets its top bit
  // in the sums (bytes of 0x80 and up masked out), exact as to "some byte".
  auto classify = [](const std::string& cell) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    auto zero_byte = [](uint64_t v) { return (v - kOnes) & ~v & kTops; };
    uint64_t quote = 0, control = 0;
    size_t i = 0;
    for (; i + 8 <= cell.size(); i += 8) {
      uint64_t x;
      std::memcpy(&x, cell.data() + i, 8);
      quote |= zero_byte(x ^ (kOnes * ',')) | zero_byte(x ^ (kOnes * '"'));
      control |= ((x - kOnes * 0x20) & ~x & kTops) |
                 zero_byte(x ^ (kOnes * 0x7F)) | zero_byte(x ^ (kOnes * 0xC2));
    }
    uint8_t seen = static_cast<uint8_t>((quote ? 1 : 0) | (control ? 2 : 0));
    for (; i < cell.size(); ++i)
      seen |= kClass[static_cast<unsigned char>(cell[i])];
    return seen;
  };
  uint8_t seen = classify(raw_in);
  std::string escaped;
  const std::string* raw = &raw_in;
  if (seen & 2) {
    escaped = board::EscapeControls(raw_in);
    raw = &escaped;
    seen = classify(escaped);
  }
  const bool formula = Formula(*raw);
  if (!(seen & 1)) {
    if (formula) out += '\'';
    out += *raw;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (char c : *raw) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Code page 437 as UTF-8; printable ASCII, nearly all of a report, as it is.
void ToUtf8(std::string_view cp437, std::string& out) {
  // Eight bytes at a step: a top bit set where a byte is 0x80 or more,
  // below 0x20 (exact as to "some byte"), or DEL (a zero byte of x ^ DEL).
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  uint64_t other = 0;
  size_t i = 0;
  for (; i + 8 <= cp437.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, cp437.data() + i, 8);
    const uint64_t del = x ^ (kOnes * 0x7F);
    other |= (x | ((x - kOnes * 0x20) & ~x) | ((del - kOnes) & ~del)) & kTops;
  }
  for (; i < cp437.size(); ++i)
    other |= static_cast<unsigned char>(cp437[i] - 0x20) > 0x5E;
  if (other) {
    out = board::Cp437ToUtf8(cp437);
  } else {
    out.assign(cp437);
  }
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
                const std::function<void(const AnswerRow&)>& sink,
                std::vector<std::string>& notes,
                const std::function<void(const AnswerRow&)>& on_report) {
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
  AnswerRow row;
  StampText stamps;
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
    ToUtf8(report.caller, row.caller);
    const std::string* origin = m.Find(board::jam::subfield::kOAddress);
    row.origin = origin ? board::SysopText(*origin) : std::string();
    stamps.Format(m.header.date_written, row.date);
    if (on_report) {
      row.question.clear();
      row.answer.clear();
      on_report(row);
    }
    for (const auto& [question, answer] : report.lines) {
      ToUtf8(question, row.question);
      ToUtf8(answer, row.answer);
      sink(row);
    }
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
  if (format_ == AnswerFormat::kCsv) {
    if (!primed_ || row.caller != caller_ || row.date != date_) {
      caller_ = row.caller;
      date_ = row.date;
      prefix_.clear();
      AppendCsvField(prefix_, row.caller);
      prefix_ += ',';
      AppendCsvField(prefix_, row.date);
      prefix_ += ',';
      primed_ = true;
    }
    out += prefix_;
    AppendCsvField(out, row.question);
    out += ',';
    AppendCsvField(out, row.answer);
    if (with_status_) {
      out += ',';
      AppendCsvField(out, row.status);
    }
    if (with_state_) {
      out += ',';
      AppendCsvField(out, row.state);
    }
    out += ',';
    AppendCsvField(out, row.origin);
    out += "\r\n";
    return;
  }
  // In a JSON array the line end comes before the row, with the comma that
  // divides it from the one before.
  if (format_ == AnswerFormat::kJson) out += first_ ? "\n" : ",\n";
  first_ = false;
  out += "{\"caller\":";
  AppendJsonString(out, row.caller);
  out += ",\"date\":";
  AppendJsonString(out, row.date);
  out += ",\"question\":";
  AppendJsonString(out, row.question);
  out += ",\"answer\":";
  AppendJsonString(out, row.answer);
  if (with_status_) {
    out += ",\"status\":";
    AppendJsonString(out, row.status);
  }
  if (with_state_) {
    out += ",\"state\":";
    AppendJsonString(out, row.state);
  }
  out += ",\"origin\":";
  AppendJsonString(out, row.origin);
  out += format_ == AnswerFormat::kJson ? "}" : "}\n";
}

bool ExportAnswers(const board::BoardConfig& board, const AnswerFilter& filter,
                   const std::function<void(const AnswerRow&)>& sink,
                   std::vector<std::string>& notes,
                   const std::function<void(const AnswerRow&)>& on_report) {
  std::vector<const board::AreaConfig*> areas;
  for (const board::AreaConfig& a : board.areas) {
    if (filter.area == 0 || a.number == filter.area) areas.push_back(&a);
  }
  std::sort(areas.begin(), areas.end(),
            [](const auto* a, const auto* b) { return a->number < b->number; });
  bool ok = true;
  for (const board::AreaConfig* a : areas)
    ok = ExportArea(*a, std::chrono::seconds(board.lock_wait_seconds), filter,
                    sink, notes, on_report) &&
         ok;
  return ok;
}

}  // namespace nuvarion::sysop
