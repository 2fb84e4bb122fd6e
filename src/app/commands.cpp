#include "app/commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/subcommands.h"

namespace nuvarion::app {
namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
  const CommandSyntax* usage[6];      // its usage lines (one per subcommand)
};

constexpr Command kCommands[] = {
    {"init", InitCommand, {&kInitCommand}},
    {"check", CheckCommand, {&kCheckCommand}},
    {"answers", AnswersCommand, {&kAnswersCommand}},
    {"applications",
     ApplicationsCommand,
     {&kApplicationsCommand, &kApplicationsApproveCommand,
      &kApplicationsDenyCommand}},
    {"review", ReviewCommand, {&kReviewCommand}},
    {"run", RunCommand, {&kRunCommand}},
    {"user",
     UserCommand,
     {&kUserDumpCommand, &kUserShowCommand, &kUserImportCommand,
      &kUserListCommand, &kUserSetCommand, &kUserDeleteCommand}},
    {"demo", DemoCommand, {&kDemoCommand}},
    {"who", WhoCommand, {&kWhoCommand}},
    {"msg", MsgCommand, {&kMsgListCommand, &kMsgReadCommand}},
    {"door", DoorCommand, {&kDoorCommand}},
    {"ftn", FtnCommand, {&kFtnScanCommand, &kFtnTossCommand}},
};

void Usage(std::FILE* out) {
  std::fprintf(out, "usage: nuvarion --version\n");
  for (const Command& c : kCommands) {
    for (const CommandSyntax* syntax : c.usage) {
      if (syntax == nullptr) continue;
      std::fprintf(out, "       nuvarion %s%s%s\n", syntax->name,
                   *syntax->synopsis ? " " : "", syntax->synopsis);
    }
  }
  std::fprintf(out, "\nnuvarion COMMAND --help tells more about each one.\n");
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf(
        "nuvarion 2.20\xC3\x9F"
        "1\n");
    return 0;
  }
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    Usage(stdout);
    return 0;
  }
  std::vector<std::string> names;
  for (const Command& c : kCommands) {
    if (cmd == c.name) return c.run(argc - 1, argv + 1);
    names.push_back(c.name);
  }
  if (cmd.size() > 1 && cmd[0] == '-') {
    std::fprintf(stderr, "nuvarion: unknown option %s (see nuvarion --help)\n",
                 Escaped(cmd).c_str());
    return 2;
  }
  const std::string closest = ClosestName(cmd, names);
  if (!closest.empty()) {
    std::fprintf(stderr, "nuvarion: unknown command %s; did you mean \"%s\"?\n",
                 Quoted(cmd).c_str(), closest.c_str());
  } else {
    std::fprintf(stderr, "nuvarion: unknown command %s (see nuvarion --help)\n",
                 Quoted(cmd).c_str());
  }
  return 2;
}

bool LoadBoardFor(const char* command, const std::string& dir,
                  board::BoardConfig& config) {
  std::string error;
  if (board::LoadBoardConfig(dir, config, error)) return true;
  std::fprintf(stderr, "nuvarion %s: %s\n", command, error.c_str());
  return false;
}

}  // namespace nuvarion::app
