#include "tests/terminal/tmux_pane.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/board_fixture.h"
#include "tests/support/process_watch.h"

namespace nuvarion::testing {
namespace {

// Long enough for a loaded CI machine; only ever a limit for a failure.
constexpr auto kPatience = std::chrono::seconds(20);

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int width, int height)
    : tmux_(FindProgram("tmux")) {
  static int serial = 0;
  socket_ = "nuvarion-test-" + std::to_string(::getpid()) + "-" +
            std::to_string(++serial);
  // A config of our own: none of the machine's settings, the pane kept
  // after its command ends, screens pushed into the history when cleared.
  config_ = "/tmp/" + socket_ + ".conf";
  std::ofstream(config_) << "set -g remain-on-exit on\n"
                            "set -g history-limit 5000\n"
                            "set -g scroll-on-clear on\n";
  Tmux({"new-session", "-d", "-x", std::to_string(width), "-y",
        std::to_string(height), command});
  socket_path_ = Tmux({"display-message", "-p", "#{socket_path}"});
  if (!socket_path_.empty()) socket_path_.pop_back();
}

TmuxPane::~TmuxPane() {
  Tmux({"kill-server"});
  ::unlink(config_.c_str());
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
}

std::string TmuxPane::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {tmux_, "-u", "-L", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, "").out;
}

void TmuxPane::Type(const std::string& text) const {
  Tmux({"send-keys", "-l", text});
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

std::string TmuxPane::Capture(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-S", "-"};
  if (escapes) args.push_back("-e");
  return Tmux(args);
}

bool TmuxPane::WaitFor(const std::string& text_in) const {
  // Captured lines lose their trailing blanks, so the text does too.
  std::string text = text_in;
  text.erase(text.find_last_not_of(' ') + 1);
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << Capture();
  return false;
}

bool TmuxPane::Dead() const {
  return Tmux({"display-message", "-p", "#{pane_dead}"}) == "1\n";
}

int TmuxPane::PanePid() const {
  return std::atoi(Tmux({"display-message", "-p", "#{pane_pid}"}).c_str());
}

bool TmuxPane::WaitForKeyWait(const std::string& program) const {
  const pid_t shell = PanePid();
  std::string tty = Tmux({"display-message", "-p", "#{pane_tty}"});
  if (!tty.empty()) tty.pop_back();
  // The terminal's side of the pane: what the program wrote and tmux has
  // not read yet is its output queue.
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  auto waits = [&] {
    const pid_t pid = DescendantNamed(shell, program);
    int queued = -1;
    return pid > 0 && WaitsForInputOn(pid, 0) &&
           ::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued == 0;
  };
  const bool quiet = fd >= 0 && WaitUntil(waits, kPatience);
  if (fd >= 0) ::close(fd);
  if (!quiet)
    ADD_FAILURE() << program << " never waited for a key on " << tty << ":\n"
                  << Capture();
  return quiet;
}

std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::stringstream in(screen);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace nuvarion::testing
