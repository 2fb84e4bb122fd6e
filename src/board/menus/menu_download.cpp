// Menu function 32: sends a file to the caller with ZMODEM through lrzsz's
// sz, run directly (never through a shell) and relayed by the board on the
// caller's line, so that the board sees whether a ZMODEM receiver answers.
#include <errno.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/menus/menu.h"
#include "board/menus/zrinit_watch.h"
#include "board/programs/caller_program.h"
#include "board/texts/caller_texts.h"
#include "platform/dos_path.h"

namespace nuvarion::board {
namespace {

// How long the caller's side has to answer sz with a ZMODEM receiver's
// ZRINIT. sz alone waits about half a minute, with nothing on the screen
// but its own header, for a terminal that speaks no ZMODEM.
constexpr std::chrono::seconds kReceiverAnswerLimit{10};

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

// A receiver on the caller's side may still be reading the line when sz
// has ended: a terminal program with ZMODEM hands it what arrives until it
// exits, and rz flushes its terminal as it ends, so a screen written at once
// is lost (the caller's screen stops at the transfer and the next question
// waits unseen). The board writes nothing for this long after a transfer a
// receiver answered, watching only for a hang-up: keys typed meanwhile stay
// for the next prompt.
constexpr std::chrono::milliseconds kQuietAfterTransfer{1000};

// The quiet time, as a program's end the line watches for (a timer
// descriptor that becomes readable when it runs out).
void KeepQuiet(CallerIo& io) {
  const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (timer < 0) return;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{timer};
  itimerspec when{};
  when.it_value.tv_sec = kQuietAfterTransfer.count() / 1000;
  when.it_value.tv_nsec = (kQuietAfterTransfer.count() % 1000) * 1000000L;
  if (::timerfd_settime(timer, 0, &when, nullptr) != 0) return;
  io.WatchProgram(timer);
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> DownloadFiles(const std::string& file) {
  std::vector<std::string> found = platform::FindFiles(file);
  const std::string posix = platform::ToPosix(file);
  const size_t slash = posix.rfind('/');
  const std::string_view last = std::string_view(posix).substr(
      slash == std::string::npos ? 0 : slash + 1);
  if (found.size() <= 1 || HasWildcard(last)) return found;
  const std::string named = platform::FindFile(file);
  if (std::find(found.begin(), found.end(), named) != found.end())
    return {named};
  return {found.front()};
}

namespace {

// A file's name for the caller's screen: the last part of its path, with
// control bytes (which the line would act on) shown as '?'.
std::string ShownName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

std::string Join(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : " ") + p;
  return out;
}

}  // namespace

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
  std::string names;
  for (const std::string& p : paths)
    names += (names.empty() ? "" : ", ") + ShownName(p);
  if (!ctx.send_files) {
    ctx.log("Download: offered " + file + " (" + Join(paths) +
            "), not sent: file transfers are off for this session");
    // The caller said yes: a silent nothing would read as a hung line.
    ctx.io.Write("\nFile transfers are off for this call: " + names +
                 " is not sent.\n");
    return;
  }

  const std::string limit =
      std::to_string(kReceiverAnswerLimit.count()) + " seconds";
  ctx.io.Write("\n" + Text(TextId::kSending, {names}) + "\n");

  // "--" ends sz's options: a file whose name begins with '-' stays a file.
  std::vector<std::string> words = {"sz", "-q", "--"};
  words.insert(words.end(), paths.begin(), paths.end());
  RelayOptions relay;
  relay.binary = true;
  relay.answered = ZrinitWatch();
  relay.answer_within = kReceiverAnswerLimit;
  ProgramResult r;
  try {
    r = RunForCaller(ctx.io, words, true, ProgramStreams::kCaller, {}, &relay);
  } catch (const CallerGone& gone) {
    ctx.log("Download: sending " + Join(paths) + " stopped: " + gone.reason);
    throw;
  }
  const int status = r.status;
  if (r.unanswered) {
    ctx.io.Write("\n" +
                 Text(TextId::kNoDownloadStarted,
                      {std::to_string(kReceiverAnswerLimit.count())}) +
                 "\n");
    ctx.log("Download: sending " + Join(paths) +
            " cancelled: no ZMODEM receiver answered within " + limit);
  } else if (r.start_error != 0) {
    ctx.log("Download: sz cannot be started: " +
            std::string(std::strerror(r.start_error)));
  } else if (r.exec_error == ENOENT) {
    ctx.log("Download: " + file + " not sent: sz (lrzsz) is not installed");
  } else if (r.exec_error != 0) {
    ctx.log("Download: " + file +
            " not sent: sz cannot be run: " + std::strerror(r.exec_error));
  } else if (WIFSIGNALED(status)) {
    ctx.log("Download: sending " + Join(paths) +
            " stopped: sz ended by signal " + std::to_string(WTERMSIG(status)));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ctx.log("Download: sending " + Join(paths) +
            " failed: sz ended with code " +
            std::to_string(WEXITSTATUS(status)));
  } else {
    ctx.log("Download: sent " + Join(paths) + " with ZMODEM");
  }
  // After the log line: a hang-up now ends the session, not the transfer.
  if (!r.unanswered && r.start_error == 0 && r.exec_error == 0)
    KeepQuiet(ctx.io);
}

}  // namespace nuvarion::board
