// `nuvarion check --board DIR [--json]`.
#include <cstdio>
#include <string>

#include "app/subcommands.h"
#include "sysop/config_check.h"

namespace nuvarion::app {

const CommandSyntax kCheckCommand{
    "check",
    "--board DIR [--json]",
    "Checks the board's configuration and lists every problem with its file "
    "and line "
    "(exit 0: none, 1: problems, 2: the board cannot be read).",
    {kBoardOption,
     {"json", 0, nullptr, nullptr, "the problems as one JSON object"}}};

int CheckCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kCheckCommand, argc, argv, args))
    return *status;
  if (auto status = CheckOperands(kCheckCommand, args, {})) return *status;
  const std::string* board = RequiredValue(kCheckCommand, args, "board");
  if (board == nullptr) return 2;
  const bool json = args.Has("json");
  sysop::CheckReport report;
  std::string error;
  if (!sysop::CheckBoardConfig(*board, report, error)) {
    std::fprintf(stderr, "nuvarion check: cannot read the board: %s\n",
                 error.c_str());
    // A script that asked for JSON reads JSON whatever happened: the board
    // that cannot be read is its one error.
    if (json) {
      const std::string out =
          sysop::FormatJson({{sysop::Severity::kError, "", 0, "",
                              "The board cannot be read: " + error + "."}},
                            {});
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 2;
  }
  const std::string out =
      json ? sysop::FormatJson(report.problems, report.files)
           : sysop::FormatText(report.problems, report.files);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace nuvarion::app
