// Menu function 60: runs a companion module as a program of its own and
// waits for it.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/session/caller_program.h"
#include "board/menus/menu.h"
#include "platform/dos_path.h"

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

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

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

}  // namespace

void MenuRunModule(MenuContext& ctx, std::string_view parameter) {
  std::vector<std::string> words = SplitOnBlanks(parameter);
  if (words.empty()) {
    ctx.log("Run module: no module named");
    return;
  }
  const std::string path = FindModule(ctx.config, words[0]);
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
  ProgramResult r;
  try {
    r = RunForCaller(
        ctx.io, words, false,
        ctx.io.IsInteractive() ? ProgramStreams::kCaller : ProgramStreams::kNull);
  } catch (const CallerGone& gone) {
    ctx.log("Module " + path + " stopped: " + gone.reason);
    throw;
  }
  const int status = r.status;
  if (r.start_error != 0) {
    ctx.log("Module " + path + " cannot be started: " +
            std::strerror(r.start_error));
  } else if (r.exec_error != 0) {
    ctx.log("Module " + path + " cannot be run: " + std::strerror(r.exec_error));
  } else if (WIFSIGNALED(status)) {
    ctx.log("Module " + path + " ended by signal " +
            std::to_string(WTERMSIG(status)));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ctx.log("Module " + path + " ended with code " +
            std::to_string(WEXITSTATUS(status)));
  }
}

}  // namespace nuvarion::board
