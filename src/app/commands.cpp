#include "app/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/subcommands.h"

namespace nuvarion::app {
namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
  const char* usage;
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"init", InitCommand, "init DIR"},
    {"check", CheckCommand, "check --board DIR [--json]"},
    {"answers", AnswersCommand,
     "answers --board DIR [--area N] [--since YYYY-MM-DD] [--format csv|json]"},
    {"run", RunCommand,
     "run --board DIR --user NAME [--node N|auto] [--language NAME] "
     "[--today YYYY-MM-DD] [--raw] [--fast] [--no-send] [--cp437] [--telnet] "
     "[--logon]"},
    {"user", UserCommand, "user dump|show --board DIR NAME"},
    {"demo", DemoCommand, "demo [DIR]"},
    {"who", WhoCommand, "who --board DIR"},
    {"msg", MsgCommand, "msg list|read --board DIR AREA [NUMBER]"},
};

void Usage(std::FILE* out) {
  std::fprintf(out, "usage: nuvarion --version\n");
  for (const Subcommand& s : kSubcommands) {
    std::fprintf(out, "       nuvarion %s\n", s.usage);
  }
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string cmd = argv[1];
  if (cmd == "--version") {
    std::printf("nuvarion 2.20\xC3\x9F" "1\n");
    return 0;
  }
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    Usage(stdout);
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (cmd == s.name) return s.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "nuvarion: unknown command '%s'\n", cmd.c_str());
  Usage(stderr);
  return 2;
}

}  // namespace nuvarion::app
