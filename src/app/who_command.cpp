#include "app/who_command.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/subcommands.h"
#include "board/common/cp437.h"
#include "board/common/text_for_sysop.h"
#include "board/nodes/node_lock.h"
#include "platform/text_file.h"
#include "platform/time_format.h"

namespace nuvarion::app {

namespace {

// A note is one short line; more than this is not a note.
constexpr size_t kNoteMax = 160;

std::string Printable(std::string note) {
  while (!note.empty() && (note.back() == ' ' || note.back() == '\r' ||
                           note.back() == '\n' || note.back() == '\0')) {
    note.pop_back();
  }
  return board::SysopText(note);
}

std::string Since(long long seconds) {
  const std::string text =
      seconds > 0 ? platform::FormatLocalTime(static_cast<std::time_t>(seconds),
                                              "%Y-%m-%d %H:%M")
                  : "";
  return text.empty() ? "?" : text;
}

}  // namespace

std::string NodeActivityListing(const board::BoardConfig& config) {
  std::string out;
  for (int node = 1; node <= config.nodes; ++node) {
    std::string name;
    long long since = 0;
    // A note on a node nobody holds was left by a session that died.
    if (!board::NodeLock::Describe(config.dir, node, name, since)) continue;
    std::string line =
        "Node " + std::to_string(node) + ": " +
        (name.empty() ? std::string("(logging on)") : board::SysopText(name)) +
        ", on line since " + Since(since);
    const std::string path = config.dir + "userdoes." + std::to_string(node);
    uint8_t buf[kNoteMax];
    const long got = platform::ReadBinaryPrefix(path, buf, sizeof buf);
    if (got > 0) {
      const std::string note = Printable(std::string(
          reinterpret_cast<const char*>(buf), static_cast<size_t>(got)));
      if (!note.empty()) line += ": " + note;
    }
    out += line + "\n";
  }
  return out.empty() ? "Nobody is on line.\n" : out;
}

const CommandSyntax kWhoCommand{
    "who",
    "--board DIR",
    "Shows what the callers on the board's nodes are doing.",
    {kBoardOption}};

int WhoCommand(int argc, char** argv) {
  Arguments args;
  if (auto status = ParseArguments(kWhoCommand, argc, argv, args))
    return *status;
  if (auto status = CheckOperands(kWhoCommand, args, {})) return *status;
  const std::string* board_dir = RequiredValue(kWhoCommand, args, "board");
  if (board_dir == nullptr) return 2;
  board::BoardConfig config;
  if (!LoadBoardFor("who", *board_dir, config)) return 2;
  std::fputs(NodeActivityListing(config).c_str(), stdout);
  return 0;
}

}  // namespace nuvarion::app
