// `nuvarion answers --board DIR [--area N] [--since YYYY-MM-DD]
//                   [--format csv|json]`.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/subcommands.h"
#include "board/board_config.h"
#include "platform/decimal.h"
#include "sysop/answers_export.h"

namespace nuvarion::app {
namespace {

constexpr char kUsage[] =
    "usage: nuvarion answers --board DIR [--area N] [--since YYYY-MM-DD] "
    "[--format csv|json]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int AnswersCommand(int argc, char** argv) {
  std::string board_dir;
  sysop::AnswerFilter filter;
  sysop::AnswerFormat format = sysop::AnswerFormat::kCsv;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--board") {
      board_dir = value;
    } else if (arg == "--area") {
      filter.area = platform::DecimalValue(value);
      if (filter.area <= 0 || value.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "nuvarion answers: --area takes an area number\n");
        return 2;
      }
    } else if (arg == "--since") {
      uint32_t stamp = 0;
      if (!sysop::ParseDay(value, stamp)) {
        std::fprintf(stderr, "nuvarion answers: --since takes a date as YYYY-MM-DD\n");
        return 2;
      }
      filter.since = stamp;
    } else if (arg == "--format" && (value == "csv" || value == "json")) {
      format = value == "csv" ? sysop::AnswerFormat::kCsv : sysop::AnswerFormat::kJsonLines;
    } else {
      return Usage();
    }
  }
  if (board_dir.empty()) return Usage();
  board::BoardConfig board;
  std::string error;
  if (!board::LoadBoardConfig(board_dir, board, error)) {
    std::fprintf(stderr, "nuvarion answers: cannot read the board: %s\n", error.c_str());
    return 2;
  }
  if (filter.area != 0 && board.FindArea(filter.area) == nullptr) {
    std::fprintf(stderr, "nuvarion answers: the board has no message area %d\n",
                 filter.area);
    return 2;
  }
  const std::string header = sysop::AnswerHeader(format);
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::vector<std::string> notes;
  const bool ok = sysop::ExportAnswers(
      board, filter,
      [&](const sysop::AnswerRow& row) {
        const std::string line = sysop::FormatAnswer(row, format);
        std::fwrite(line.data(), 1, line.size(), stdout);
      },
      notes);
  for (const std::string& note : notes)
    std::fprintf(stderr, "nuvarion answers: %s\n", note.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nuvarion answers: cannot write the output\n");
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace nuvarion::app
