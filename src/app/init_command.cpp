// `nuvarion init DIR`.
#include <cstdio>
#include <string>

#include "app/subcommands.h"
#include "board/demo/demo_board.h"

namespace nuvarion::app {

const CommandSyntax kInitCommand{
    "init",
    "DIR [--sysop NAME]",
    "Lays out a working demo board in DIR.",
    {{"sysop", 0, "NAME", "the sysop's name",
      "the sysop's name in board.ini and as the questionnaire's MSGTO "
      "(default: Alex Sysop)"}}};

int InitCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kInitCommand, argc, argv, args))
    return *status;
  if (auto status = CheckOperands(kInitCommand, args, {"DIR"})) return *status;
  const std::string& dir = args.operands()[0];
  std::string error;
  const std::string* sysop = args.Value("sysop");
  if (!board::LayOutDemoBoard(dir, sysop ? *sysop : board::kDemoSysop, error)) {
    std::fprintf(stderr, "nuvarion init: %s\n", error.c_str());
    return 1;
  }
  std::printf("A demo board is ready in %s\n", dir.c_str());
  return 0;
}

}  // namespace nuvarion::app
