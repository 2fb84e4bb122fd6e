// Menu function 32: sends a file to the caller with ZMODEM through lrzsz's
// sz, run directly (never through a shell) on the caller's own line.
#include <errno.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/session/caller_program.h"
#include "board/menus/menu.h"
#include "platform/dos_path.h"

namespace nuvarion::board {
namespace {

constexpr std::string_view kFileOption = "/F=";
constexpr std::string_view kTextOption = " /T";

// "/F=<file> /T /I": the file is everything between "/F=" and the last
// " /T", so a name with blanks in it arrives whole.
bool ParseParameter(std::string_view parameter, std::string& file) {
  if (parameter.substr(0, kFileOption.size()) != kFileOption) return false;
  std::string_view rest = parameter.substr(kFileOption.size());
  const size_t end = rest.rfind(kTextOption);
  file = std::string(rest.substr(0, end));
  return !file.empty();
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string Join(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : " ") + p;
  return out;
}

}  // namespace

std::vector<std::string> DownloadFiles(const std::string& file) {
  std::vector<std::string> found = platform::FindFiles(file);
  const std::string posix = platform::ToPosix(file);
  const size_t slash = posix.rfind('/');
  const std::string_view last =
      std::string_view(posix).substr(slash == std::string::npos ? 0 : slash + 1);
  if (found.size() <= 1 || HasWildcard(last)) return found;
  const std::string named = platform::FindFile(file);
  if (std::find(found.begin(), found.end(), named) != found.end()) return {named};
  return {found.front()};
}

void MenuDownload(MenuContext& ctx, std::string_view parameter) {
  std::string file;
  if (!ParseParameter(parameter, file)) {
    ctx.log("Download: no file named in \"" + std::string(parameter) + "\"");
    return;
  }
  std::vector<std::string> paths = DownloadFiles(file);
  if (paths.empty()) {
    ctx.log("Download: " + file + " not found");
    return;
  }
  if (!ctx.io.IsInteractive()) {
    ctx.log("Download: offered " + file + " (" + Join(paths) +
            "), not sent: caller not on a terminal");
    return;
  }
  if (!ctx.send_files) {
    ctx.log("Download: offered " + file + " (" + Join(paths) +
            "), not sent: file transfers are off for this session");
    return;
  }

  // "--" ends sz's options: a file whose name begins with '-' stays a file.
  std::vector<std::string> words = {"sz", "-q", "--"};
  words.insert(words.end(), paths.begin(), paths.end());
  ProgramResult r;
  try {
    r = RunForCaller(ctx.io, words, true, ProgramStreams::kCaller);
  } catch (const CallerGone& gone) {
    ctx.log("Download: sending " + Join(paths) + " stopped: " + gone.reason);
    throw;
  }
  const int status = r.status;
  if (r.start_error != 0) {
    ctx.log("Download: sz cannot be started: " + std::string(std::strerror(r.start_error)));
  } else if (r.exec_error == ENOENT) {
    ctx.log("Download: " + file + " not sent: sz (lrzsz) is not installed");
  } else if (r.exec_error != 0) {
    ctx.log("Download: " + file + " not sent: sz cannot be run: " +
            std::strerror(r.exec_error));
  } else if (WIFSIGNALED(status)) {
    ctx.log("Download: sending " + Join(paths) + " stopped: sz ended by signal " +
            std::to_string(WTERMSIG(status)));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ctx.log("Download: sending " + Join(paths) + " failed: sz ended with code " +
            std::to_string(WEXITSTATUS(status)));
  } else {
    ctx.log("Download: sent " + Join(paths) + " with ZMODEM");
  }
}

}  // namespace nuvarion::board
