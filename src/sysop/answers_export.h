// `nuvarion answers`: every question and answer of the new-user reports in
// the board's message areas, as CSV (RFC 4180), one JSON array or JSON
// Lines, in UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/config/board_config.h"

namespace nuvarion::sysop {

struct AnswerRow {  // UTF-8
  std::string caller;
  std::string date;  // "YYYY-MM-DD HH:MM:SS", the board's local time
  std::string question;
  std::string answer;
  // Where the report is (applications.h has the texts); written only by a
  // writer made with a status column.
  std::string status = {};
  // The board the report was written on: its OADDRESS ("2:280/1"), "" when
  // it has none (a board without an address, or kept in bad mail).
  std::string origin = {};
  // The application's state in the user base ("pending", ...); written
  // only by a writer made with a state column.
  std::string state = {};
};

// A question and its answer (UTF-8).
using AnswerLine = std::pair<std::string_view, std::string_view>;

// One report as the export reads it, in UTF-8. The views hold only during
// the call they are handed to: they point into the message text where it is
// printable ASCII, as nearly all of it is, and into a buffer used again for
// the next report where it had to be converted.
struct ReportRows {
  std::string_view caller;
  std::string_view date;
  std::string_view origin;
  std::span<const AnswerLine> lines;
  // Every question and answer is printable ASCII: nothing in them to
  // escape, and each is as many columns wide as it is long.
  bool printable_ascii = false;
};

enum class AnswerFormat {
  kCsv,
  kJson,       // one array of row objects, one row a line: what json.load reads
  kJsonLines,  // one row object a line, nothing around them
};

// The format named on the command line ("csv", "json", "jsonl"); nullopt
// for any other name.
std::optional<AnswerFormat> AnswerFormatNamed(std::string_view name);

// What comes before the rows: the CSV header line, "[" for a JSON array, ""
// for JSON Lines. `with_status` adds the status column after the answer,
// `with_state` the application's state after that; the origin column comes
// last.
std::string AnswerHeader(AnswerFormat format, bool with_status = false,
                         bool with_state = false);
// One row with its line end (CR LF for CSV, LF for JSON Lines). In a JSON
// array the line end comes before the row, with the comma that divides it
// from the one before unless it is the `first`.
std::string FormatAnswer(const AnswerRow& row, AnswerFormat format,
                         bool first = true);
// The same appended to `out` (as the first row of a JSON array).
void AppendAnswer(std::string& out, const AnswerRow& row, AnswerFormat format);
// One CSV field as the answers are written: quoted where needed, control
// bytes as \xNN, a cell a spreadsheet would run as a formula neutralised.
std::string CsvCell(const std::string& utf8);
// What comes after the rows: "]" and a line end for a JSON array, "" else.
std::string AnswerFooter(AnswerFormat format, bool any_rows);

// Appends rows as FormatAnswer writes them, for writers of many rows: what
// the rows of one report share (the caller and date that begin them, the
// status, state and origin that end them) is formatted once, and a JSON
// array gets its commas. `with_status`: each row ends with its status (a
// CSV column, a JSON field "status"), `with_state` with the state after it.
class AnswerWriter {
 public:
  explicit AnswerWriter(AnswerFormat format, bool first = true,
                        bool with_status = false, bool with_state = false)
      : format_(format),
        first_(first),
        with_status_(with_status),
        with_state_(with_state) {}
  void Append(std::string& out, const AnswerRow& row);
  // One row per line of `report`, each with `status` and `state` where the
  // writer has their columns. A report without lines writes nothing, or with
  // `keep_empty` one row with an empty question and answer.
  void AppendReport(std::string& out, const ReportRows& report,
                    std::string_view status = {}, std::string_view state = {},
                    bool keep_empty = false);
  // The footer for the rows appended so far.
  void Finish(std::string& out) const;

 private:
  void AppendField(std::string& out, std::string_view utf8) const;
  AnswerFormat format_;
  bool first_;
  bool with_status_;
  bool with_state_;
  std::string head_, tail_;  // of every row of the report being written
};

struct AnswerFilter {
  int area = 0;  // 0: every area
  // The first day whose reports are kept, in the board's local time as the
  // message base keeps it.
  std::optional<std::chrono::year_month_day> since;
};

// Reads the reports in area order, message order within an area, and hands
// each row to `sink`, streaming: the headers are read in order and a text
// only for a report the filter keeps, so memory does not grow with the
// base. Messages that are not readable reports are named in `notes`. False
// when an area or a message could not be read at all, or a base is damaged
// (cut short: named in `notes`); every whole report is still delivered.
// `on_report`, when set, is called before the rows of each report with a
// row that holds its caller and date only, so that a report without
// questions is seen too.
bool ExportAnswers(
    const board::BoardConfig& board, const AnswerFilter& filter,
    const std::function<void(const AnswerRow&)>& sink,
    std::vector<std::string>& notes,
    const std::function<void(const AnswerRow&)>& on_report = nullptr);

// The same, one whole report to each call of `sink`, a report without
// questions too.
bool ExportReports(const board::BoardConfig& board, const AnswerFilter& filter,
                   const std::function<void(const ReportRows&)>& sink,
                   std::vector<std::string>& notes);

}  // namespace nuvarion::sysop
