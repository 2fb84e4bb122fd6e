// `nuvarion run`: runs the module once for one caller on this process's
// standard input and output.
#include <cstdio>
#include <string>

#include "app/subcommands.h"
#include "board/common/calendar.h"
#include "session/run_session.h"

namespace nuvarion::app {

const CommandSyntax kRunCommand{
    "run",
    "--board DIR (--user NAME | --logon) [--node N|auto] [--language NAME] "
    "[--today YYYY-MM-DD] [--raw] [--fast] [--no-send] [--cp437|--utf8] "
    "[--telnet]",
    "Runs the questionnaire once for that caller on this terminal.",
    {
        kBoardOption,
        {"user", 0, "NAME", "a caller's name",
         "the caller (made a new user if unknown)"},
        {"node", 0, "N|auto", "a number from 1 to 999 or \"auto\"",
         "the node to run on; auto: the lowest free one (default 1)"},
        {"language", 0, "NAME", "a language name", "a new caller's language"},
        {"today", 0, "YYYY-MM-DD", board::kDateWanted,
         "the date the run takes as today"},
        {"raw", 0, nullptr, nullptr,
         "only the questionnaire's own bytes on standard output"},
        {"fast", 0, nullptr, nullptr, "pauses and delays return at once"},
        {"no-send", 0, nullptr, nullptr,
         "downloads are offered and logged, not sent"},
        {"cp437", 0, nullptr, nullptr,
         "the terminal shows code page 437 (sent untranslated); not detected"},
        {"utf8", 0, nullptr, nullptr, "the terminal shows UTF-8; not detected"},
        {"telnet", 0, nullptr, nullptr, "the caller is on a telnet connection"},
        {"logon", 0, nullptr, nullptr,
         "ask the caller's name and password first"},
    }};

int RunCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kRunCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {})) return *status;
  session::SessionOptions opt;
  if (const std::string* v = args.Value("board")) opt.board_dir = *v;
  if (const std::string* v = args.Value("user")) opt.user = *v;
  if (const std::string* v = args.Value("node")) {
    if (*v == "auto") {
      opt.node = 0;
    } else {
      const auto n = NumberIn(*v, 1, 999);
      if (!n) return BadValue(syntax, "node", *v);
      opt.node = static_cast<int>(*n);
    }
  }
  if (const std::string* v = args.Value("language")) {
    opt.language = *v;
    opt.language_given = true;
  }
  if (const std::string* v = args.Value("today")) {
    const auto day = board::ParseDate(*v);
    if (!day) return BadValue(syntax, "today", *v);
    // The record keeps the year's last two digits.
    const auto record = board::RecordOfDay(*day);
    if (!record)
      return UsageError(
          syntax, "--today takes the years 1980 to 2079, not " + Quoted(*v));
    opt.today = *record;
    opt.today_given = true;
  }
  opt.raw = args.Has("raw");
  opt.fast = args.Has("fast");
  opt.send_files = !args.Has("no-send");
  opt.cp437 = args.Has("cp437");
  opt.utf8 = args.Has("utf8");
  if (opt.cp437 && opt.utf8)
    return UsageError(syntax, "--cp437 and --utf8 exclude each other");
  opt.telnet = args.Has("telnet");
  opt.logon = args.Has("logon");
  if (opt.board_dir.empty())
    return UsageError(syntax, "--board DIR is required");
  if (opt.user.empty() && !opt.logon)
    return UsageError(syntax, "--user NAME is required");
  std::string error;
  int rc = session::RunSession(opt, error);
  if (rc != 0) std::fprintf(stderr, "nuvarion run: %s\n", error.c_str());
  return rc;
}

}  // namespace nuvarion::app
