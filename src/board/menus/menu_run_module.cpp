// Menu function 60: runs a companion module as a program of its own and
// waits for it.
#include <errno.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "board/common/cp437.h"
#include "board/menus/menu.h"
#include "board/programs/caller_program.h"
#include "board/programs/drop_files.h"
#include "platform/dos_path.h"
#include "platform/executable.h"
#include "platform/time_format.h"

namespace nuvarion::board {
namespace {

std::vector<std::string> SplitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

using platform::IsExecutableFile;

// A name with a separator is a path; a bare name is a module in the PEX
// directory, with or without .PEX. "" when there is no such file.
std::string FindModule(const BoardConfig& config, const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) {
    return platform::FindFile(name);
  }
  if (name == "." || name == "..") return "";
  for (const char* ext : {"", ".PEX"}) {
    std::string path = platform::FindFile(config.pex_dir + "/" + name + ext);
    if (!path.empty()) return path;
  }
  return "";
}

// The module's words: a board or PEX directory may hold blanks, so the
// longest run of leading words that names a file is the module, and what
// follows are its arguments. With no such file, the first word is the name
// (and is reported as not found).
std::vector<std::string> ModuleWords(const BoardConfig& config,
                                     std::string_view parameter,
                                     std::string& path) {
  const size_t start = parameter.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::string_view text = parameter.substr(start);
  // Every end of a word past the first, the whole text first.
  for (size_t end = text.size(); end != std::string_view::npos && end > 0;
       end = text.find_last_of(" \t", end - 1)) {
    const size_t last = text.find_last_not_of(" \t", end - 1);
    const std::string_view name = text.substr(0, last + 1);
    if (name.find_first_of(" \t") == std::string_view::npos) break;
    path = FindModule(config, std::string(name));
    if (path.empty()) continue;
    std::vector<std::string> words{std::string(name)};
    for (std::string& w : SplitOnBlanks(text.substr(name.size()))) {
      words.push_back(std::move(w));
    }
    return words;
  }
  std::vector<std::string> words = SplitOnBlanks(text);
  path = FindModule(config, words[0]);
  return words;
}

std::string MonthDayYear(time_t t) {
  if (t == 0) return "00/00/00";
    // The drop file's date is MM/DD/YY: two year digits are its format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
  return platform::FormatLocalTime(t, "%m/%d/%y");
#pragma GCC diagnostic pop
}

// The board keeps no time limit for a call; a door is told a day.
constexpr int kMinutesLeft = 24 * 60;

DropFileCaller DoorCaller(const host::UserRecord& user, const UserBase& users) {
  using R = host::UserRecord;
  DropFileCaller c;
  c.name = user.Name();
  c.city = user.Text(R::kCityOffset, R::kCityWidth);
  c.home_phone = user.Text(R::kVoicePhoneOffset, R::kPhoneWidth);
  c.data_phone = user.Text(R::kDataPhoneOffset, R::kPhoneWidth);
  c.level = user.Level();
  c.calls = static_cast<long>(user.Long(R::kCallsOffset));
  c.last_call =
      MonthDayYear(static_cast<time_t>(user.Long(R::kLastCallOffset)));
  char expiry[16] = "00/00/00";
  if (user.Byte(R::kExpDayOffset) != 0) {
    std::snprintf(expiry, sizeof expiry, "%02u/%02u/%02u",
                  user.Byte(R::kExpMonthOffset) % 100u,
                  user.Byte(R::kExpDayOffset) % 100u,
                  user.Byte(R::kExpYearOffset) % 100u);
  }
  c.expiry = expiry;
  // The row's id, not its place among all records: one indexed lookup
  // however large the base, and a door's own per-caller files stay the
  // caller's when someone before them is removed.
  int64_t number = 0;
  std::string error;
  if (users.RecordNumber(c.name, number, error) && number > 0 &&
      number <= std::numeric_limits<int>::max()) {
    c.record_number = static_cast<int>(number);
  }
  return c;
}

// Before the module: the record in the user base, the drop files in the
// node directory. Returns the environment that names the caller; `saved`
// says whether the user base has the board's record now.
std::vector<std::string> PrepareDoor(MenuContext& ctx, bool& saved) {
  saved = false;
  const ModuleCaller& door = ctx.caller;
  std::vector<std::string> env{
      "NUVARION_NODE=" + std::to_string(door.node),
      "NUVARION_BOARD=" + ctx.config.dir,
      "NUVARION_NODE_DIR=" + door.work_dir,
  };
  if (door.user == nullptr || door.users == nullptr) return env;
  env.push_back("NUVARION_USER=" + Cp437ToUtf8(door.user->Name()));
  std::string error;
  // The module reads it from the base now; the session's last save makes
  // it lasting.
  saved = door.users->SaveForNow(*door.user, error);
  if (!saved) {
    ctx.log("board: the record of " + door.user->Name() +
            " cannot be saved for the module: " + error);
  }
  DropFileLine line;
  line.node = door.node;
  line.ansi = ctx.io.IsInteractive();
  line.rows = ctx.io.ScreenRows();
  line.minutes_left = kMinutesLeft;
  line.host_name = "Nuvarion board";
  if (!WriteDropFiles(door.work_dir, DoorCaller(*door.user, *door.users), line,
                      error)) {
    ctx.log("board: no drop files for the module: " + error);
  }
  return env;
}

// After the module, however it ended: the drop files go, and the record
// comes back as the module left it. A record that could not be saved
// before stays as the board has it: the stored one is older.
void FinishDoor(MenuContext& ctx, bool saved) {
  const ModuleCaller& door = ctx.caller;
  if (door.user == nullptr || door.users == nullptr) return;
  RemoveDropFiles(door.work_dir);
  if (!saved) return;
  host::UserRecord stored;
  std::string error;
  if (door.users->Find(door.user->Name(), stored, error)) {
    *door.user = stored;
  } else {
    ctx.log("board: the record of " + door.user->Name() +
            " cannot be read back after the module" +
            (error.empty() ? std::string(": it is gone") : ": " + error));
  }
}

}  // namespace

void MenuRunModule(MenuContext& ctx, std::string_view parameter) {
  std::string path;
  std::vector<std::string> words = ModuleWords(ctx.config, parameter, path);
  if (words.empty()) {
    ctx.log("Run module: no module named");
    return;
  }
  if (path.empty()) {
    ctx.log("Module " + words[0] + " not found (PEX directory " +
            ctx.config.pex_dir + ")");
    return;
  }
  if (!IsExecutableFile(path)) {
    ctx.log("Module " + path + " is not executable");
    return;
  }
  words[0] = path;
  bool saved = false;
  const std::vector<std::string> env = PrepareDoor(ctx, saved);
  ProgramResult r;
  try {
    r = RunForCaller(ctx.io, words, false,
                     ctx.io.IsInteractive() ? ProgramStreams::kCaller
                                            : ProgramStreams::kNull,
                     env);
  } catch (const CallerGone& gone) {
    FinishDoor(ctx, saved);
    ctx.log("Module " + path + " stopped: " + gone.reason);
    throw;
  }
  FinishDoor(ctx, saved);
  const int status = r.status;
  if (r.start_error != 0) {
    ctx.log("Module " + path +
            " cannot be started: " + std::strerror(r.start_error));
  } else if (r.exec_error != 0) {
    ctx.log("Module " + path +
            " cannot be run: " + std::strerror(r.exec_error));
  } else if (WIFSIGNALED(status)) {
    ctx.log("Module " + path + " ended by signal " +
            std::to_string(WTERMSIG(status)));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ctx.log("Module " + path + " ended with code " +
            std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace nuvarion::board
