// `nuvarion answers --board DIR [--area N] [--since YYYY-MM-DD]
//                   [--format csv|json|jsonl|text] [--incomplete]`.
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/subcommands.h"
#include "board/common/calendar.h"
#include "board/config/board_config.h"
#include "sysop/answers_export.h"
#include "sysop/applications.h"

namespace nuvarion::app {

const CommandSyntax kAnswersCommand{
    "answers",
    "--board DIR [--area N] [--since YYYY-MM-DD] "
    "[--format csv|json|jsonl|text] [--incomplete]",
    "Writes the new users' answers from the message base, one row per "
    "question.",
    {kBoardOption,
     {"area", 0, "N", "an area number", "only the reports in area N"},
     {"since", 0, "YYYY-MM-DD", board::kDateWanted,
      "only the reports from that day on"},
     {"format", 0, "csv|json|jsonl|text", "csv, json, jsonl or text",
      "CSV with a header line (the default), one JSON array, JSON Lines, or "
      "one block per report to read"},
     {"incomplete", 0, nullptr, nullptr,
      "also the answers kept in bad mail, each row with its status"}}};

namespace {

// --format text: each report as one block, as `applications` shows it.
class TextBlocks {
 public:
  explicit TextBlocks(std::string& out) : out_(out) {}
  void Add(const sysop::AnswerRow& row, const std::string& status) {
    // The rows of one report share its caller, date and origin.
    if (!open_ || row.caller != block_.caller || row.date != block_.date ||
        row.origin != block_.origin) {
      Flush();
      block_ = sysop::Application();
      block_.caller = row.caller;
      block_.date = row.date;
      block_.origin = row.origin;
      block_.status = status;
      open_ = true;
    }
    block_.lines.push_back({row.question, row.answer});
  }
  void Add(const sysop::Application& kept) {
    Flush();
    Write(kept);
  }
  void Flush() {
    if (open_) Write(block_);
    open_ = false;
  }

 private:
  void Write(const sysop::Application& a) {
    if (any_) out_ += '\n';
    sysop::AppendApplicationText(out_, a);
    any_ = true;
  }
  std::string& out_;
  sysop::Application block_;
  bool open_ = false;
  bool any_ = false;
};

}  // namespace

int AnswersCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kAnswersCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  sysop::AnswerFilter filter;
  if (const std::string* v = args.Value("area")) {
    const auto n = NumberIn(*v, 1, INT_MAX);
    if (!n) return BadValue(syntax, "area", *v);
    filter.area = static_cast<int>(*n);
  }
  if (const std::string* v = args.Value("since")) {
    filter.since = board::ParseDate(*v);
    if (!filter.since) return BadValue(syntax, "since", *v);
  }
  sysop::AnswerFormat format = sysop::AnswerFormat::kCsv;
  const std::string* format_name = args.Value("format");
  const bool text = format_name != nullptr && *format_name == "text";
  if (const std::string* v = format_name; v != nullptr && !text) {
    const std::optional<sysop::AnswerFormat> named =
        sysop::AnswerFormatNamed(*v);
    if (!named) return BadValue(syntax, "format", *v);
    format = *named;
  }
  board::BoardConfig board;
  if (!LoadBoardFor("answers", *board_dir, board)) return 2;
  if (filter.area != 0 && board.FindArea(filter.area) == nullptr) {
    std::fprintf(stderr, "nuvarion answers: the board has no message area %d\n",
                 filter.area);
    return 2;
  }
  const bool incomplete = args.Has("incomplete");
  const std::string header =
      text ? "" : sysop::AnswerHeader(format, incomplete);
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::vector<std::string> notes;
  // Rows go out through one buffer: an export can be millions of them.
  std::string lines;
  sysop::AnswerWriter writer(format, true, incomplete);
  TextBlocks blocks(lines);
  auto flush = [&] {
    if (lines.size() >= 64 * 1024) {
      std::fwrite(lines.data(), 1, lines.size(), stdout);
      lines.clear();
    }
  };
  bool ok = true;
  if (text) {
    ok = sysop::ExportAnswers(
        board, filter,
        [&](const sysop::AnswerRow& row) {
          blocks.Add(row, sysop::kReachedSysop);
          flush();
        },
        notes);
  } else {
    // With --incomplete every row of the base says it reached the sysop.
    const std::string_view status =
        incomplete ? sysop::kReachedSysop : std::string_view();
    ok = sysop::ExportReports(
        board, filter,
        [&](const sysop::ReportRows& report) {
          writer.AppendReport(lines, report, status);
          flush();
        },
        notes);
  }
  if (incomplete) {
    // After the message base: the rows of the base come as they always do.
    std::vector<sysop::Application> kept;
    ok = sysop::ReadBadMailApplications(board, filter, kept, notes) && ok;
    for (const sysop::Application& a : kept) {
      if (text) {
        blocks.Add(a);
      } else {
        sysop::AppendApplicationRows(writer, lines, a, false);
      }
      flush();
    }
  }
  if (text) {
    blocks.Flush();
  } else {
    writer.Finish(lines);
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  for (const std::string& note : notes)
    std::fprintf(stderr, "nuvarion answers: %s\n", note.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nuvarion answers: cannot write the output\n");
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace nuvarion::app
