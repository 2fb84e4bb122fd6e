// `nuvarion applications --board DIR [--since YYYY-MM-DD]
//                        [--format text|csv|json|jsonl]`.
#include <cstdio>
#include <string>

#include "app/subcommands.h"
#include "board/common/calendar.h"
#include "board/config/board_config.h"
#include "sysop/applications.h"

namespace nuvarion::app {

const CommandSyntax kApplicationsCommand{
    "applications",
    "--board DIR [--since YYYY-MM-DD] [--format text|csv|json|jsonl]",
    "Lists each new caller's answers and whether they reached the sysop, bad "
    "mail included.",
    {kBoardOption,
     {"since", 0, "YYYY-MM-DD", board::kDateWanted,
      "only the applications from that day on"},
     {"format", 0, "text|csv|json|jsonl", "text, csv, json or jsonl",
      "one block per caller (the default), or one row per answer with its "
      "status as CSV, "
      "one JSON array or JSON Lines"}}};

int ApplicationsCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kApplicationsCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  sysop::AnswerFilter filter;
  if (const std::string* v = args.Value("since")) {
    filter.since = board::ParseDate(*v);
    if (!filter.since) return BadValue(syntax, "since", *v);
  }
  std::optional<sysop::AnswerFormat> format;  // none: text
  if (const std::string* v = args.Value("format");
      v != nullptr && *v != "text") {
    format = sysop::AnswerFormatNamed(*v);
    if (!format) return BadValue(syntax, "format", *v);
  }
  board::BoardConfig board;
  if (!LoadBoardFor("applications", *board_dir, board)) return 2;

  std::string out = format ? sysop::AnswerHeader(*format, true) : "";
  sysop::AnswerWriter writer(format.value_or(sysop::AnswerFormat::kCsv), true,
                             true);
  size_t count = 0;
  std::vector<std::string> notes;
  const bool ok = sysop::ListApplications(
      board, filter,
      [&](const sysop::Application& a) {
        if (format) {
          sysop::AppendApplicationRows(writer, out, a, true);
        } else {
          if (count > 0) out += '\n';
          sysop::AppendApplicationText(out, a);
        }
        ++count;
        if (out.size() >= 64 * 1024) {
          std::fwrite(out.data(), 1, out.size(), stdout);
          out.clear();
        }
      },
      notes);
  if (format) {
    writer.Finish(out);
  } else if (count == 0) {
    out += "No applications.\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  for (const std::string& note : notes)
    std::fprintf(stderr, "nuvarion applications: %s\n", note.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nuvarion applications: cannot write the output\n");
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace nuvarion::app
