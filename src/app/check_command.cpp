// `nuvarion check --board DIR [--json]`.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/subcommands.h"
#include "sysop/config_check.h"

namespace nuvarion::app {

int CheckCommand(int argc, char** argv) {
  std::string board;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--board") == 0 && i + 1 < argc) {
      board = argv[++i];
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      board.clear();
      break;
    }
  }
  if (board.empty()) {
    std::fprintf(stderr, "usage: nuvarion check --board DIR [--json]\n");
    return 2;
  }
  sysop::CheckReport report;
  std::string error;
  if (!sysop::CheckBoardConfig(board, report, error)) {
    std::fprintf(stderr, "nuvarion check: cannot read the board: %s\n",
                 error.c_str());
    return 2;
  }
  const std::string out = json ? sysop::FormatJson(report.problems, report.files)
                               : sysop::FormatText(report.problems, report.files);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace nuvarion::app
