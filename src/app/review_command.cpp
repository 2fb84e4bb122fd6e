// `nuvarion review --board DIR`: the full-screen review
// (sysop/review_screen.h).
#include "app/subcommands.h"

namespace nuvarion::app {

const CommandSyntax kReviewCommand{
    "review",
    "--board DIR",
    "Reviews the pending applications full-screen, oldest first: approve "
    "with a preset's number, deny with a reason, skip.",
    {kBoardOption}};

int ReviewCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kReviewCommand, argc, argv, args))
    return *status;
  return UsageError(kReviewCommand, "not yet");
}

}  // namespace nuvarion::app
