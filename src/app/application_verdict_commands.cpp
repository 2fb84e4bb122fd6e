// `nuvarion applications approve --board DIR [--as PRESET] NAME` and
// `nuvarion applications deny --board DIR --reason TEXT NAME`.
#include <cstdio>
#include <string>

#include "app/subcommands.h"
#include "app/user_fields.h"
#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "sysop/application_review.h"

namespace nuvarion::app {

const CommandSyntax kApplicationsApproveCommand{
    "applications approve",
    "--board DIR [--as PRESET] NAME",
    "Approves the caller's application with a [Validation PRESET] of "
    "board.ini (the first one unless --as names another).",
    {kBoardOption,
     {"as", 0, "PRESET", "the name of a [Validation NAME] section of board.ini",
      "the preset whose level and expiry the caller gets"}}};
const CommandSyntax kApplicationsDenyCommand{
    "applications deny",
    "--board DIR --reason TEXT NAME",
    "Denies the caller's application; the caller reads the reason at the "
    "next logon and cannot sign up again under that name.",
    {kBoardOption,
     {"reason", 0, "TEXT", "a reason", "what the caller is told"}}};

namespace {

int Finish(const CommandSyntax& syntax, sysop::Verdict verdict,
           const std::string& line) {
  if (verdict == sysop::Verdict::kDone) {
    std::printf("%s\n", board::SysopText(line).c_str());
    return 0;
  }
  std::fprintf(stderr, "nuvarion %s: %s\n", syntax.name,
               board::SysopText(line).c_str());
  return 1;
}

}  // namespace

int ApplicationsApproveCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kApplicationsApproveCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {"NAME"})) return *status;
  const std::string* dir = RequiredValue(syntax, args, "board");
  if (dir == nullptr) return 2;
  board::BoardConfig config;
  if (!LoadBoardFor(syntax.name, *dir, config)) return 2;
  const board::ValidationPreset* preset =
      config.presets.empty() ? nullptr : &config.presets.front();
  if (const std::string* as = args.Value("as")) {
    preset = config.FindPreset(*as);
    if (preset == nullptr) {
      std::fprintf(stderr,
                   "nuvarion %s: board.ini has no [Validation %s] preset\n",
                   syntax.name, Escaped(*as).c_str());
      return 2;
    }
  }
  board::UserBase users(config.dir);
  std::string line;
  const sysop::Verdict verdict = sysop::ApproveApplication(
      config, users, TypedName(args.operands()[0]), preset, line);
  return Finish(syntax, verdict, line);
}

int ApplicationsDenyCommand(int argc, char** argv) {
  const CommandSyntax& syntax = kApplicationsDenyCommand;
  Arguments args;
  if (auto status = ParseArguments(syntax, argc, argv, args)) return *status;
  if (auto status = CheckOperands(syntax, args, {"NAME"})) return *status;
  const std::string* dir = RequiredValue(syntax, args, "board");
  if (dir == nullptr) return 2;
  const std::string* reason = RequiredValue(syntax, args, "reason");
  if (reason == nullptr) return 2;
  // The caller's terminal shows it: code page 437, printable only.
  std::string cp437;
  if (!board::Utf8ToCp437(*reason, cp437))
    return BadValue(syntax, "reason", *reason);
  board::BoardConfig config;
  if (!LoadBoardFor(syntax.name, *dir, config)) return 2;
  board::UserBase users(config.dir);
  std::string line;
  const sysop::Verdict verdict = sysop::DenyApplication(
      config, users, TypedName(args.operands()[0]), cp437, line);
  return Finish(syntax, verdict, line);
}

}  // namespace nuvarion::app
