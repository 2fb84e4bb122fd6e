// `nuvarion ftn scan` and `nuvarion ftn toss`: the board's FidoNet mail out
// to its links' outbound and in from the inbound (board/ftn/). Each line
// goes to the system log and to standard error, for the sysop or cron.
#include <cstdio>

#include "app/subcommands.h"
#include "board/common/text_for_sysop.h"
#include "board/ftn/scanner.h"
#include "board/ftn/tosser.h"
#include "board/session/system_log.h"

namespace nuvarion::app {
namespace {

int FtnSubcommand(const CommandSyntax& syntax, int argc, char** argv,
                  bool toss) {
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  const std::string* board_dir = RequiredValue(syntax, args, "board");
  if (board_dir == nullptr) return 2;
  board::BoardConfig config;
  if (!LoadBoardFor("ftn", *board_dir, config)) return 2;
  board::SystemLog log(config.log_path, 0, config.dir);
  auto line = [&](const std::string& text) {
    log.Write(text);
    std::fprintf(stderr, "%s\n", board::SysopText(text).c_str());
  };
  const bool failed = toss ? board::ftn::Toss(config, line).failed
                           : board::ftn::Scan(config, line).failed;
  return failed ? 1 : 0;
}

int FtnScan(int argc, char** argv) {
  return FtnSubcommand(kFtnScanCommand, argc, argv, false);
}
int FtnToss(int argc, char** argv) {
  return FtnSubcommand(kFtnTossCommand, argc, argv, true);
}

}  // namespace

const CommandSyntax kFtnScanCommand{
    "ftn scan",
    "--board DIR",
    "Puts the board's new echomail and netmail into packets in the outbound "
    "for its links, and marks them sent.",
    {kBoardOption}};
const CommandSyntax kFtnTossCommand{
    "ftn toss",
    "--board DIR",
    "Stores the packets of the inbound in the board's areas, sends echomail "
    "on to the other links, and keeps bad packets in BadPackets.",
    {kBoardOption}};

int FtnCommand(int argc, char** argv) {
  return RunSubcommand(
      "ftn", "FidoNet mail in and out of the board.",
      {{&kFtnScanCommand, FtnScan}, {&kFtnTossCommand, FtnToss}}, argc, argv);
}

}  // namespace nuvarion::app
