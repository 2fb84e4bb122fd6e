// A terminal that a test can type into and read, as a person would: one
// tmux server of its own (a socket name unique to the test), one pane, and
// send-keys / capture-pane. The server is killed when the object goes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/peers.h"

namespace nuvarion::testing {

class TmuxPane {
 public:
  // Runs `command` (a shell command line) in a detached pane of the given
  // size. The pane stays after the command ends, so its last screen can be
  // read.
  TmuxPane(const std::string& command, int width = 100, int height = 40);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Types text literally; then keys by tmux name ("Enter", "Left", "BSpace").
  void Type(const std::string& text) const;
  void Keys(const std::vector<std::string>& keys) const;

  // The screen and its history as text, one line per row, trailing blanks
  // cut. With `escapes`, colours and attributes as SGR sequences.
  std::string Capture(bool escapes = false) const;
  // Waits (a few seconds at most) until the screen shows `text` (trailing
  // blanks aside); true if it does. Failures print the screen.
  bool WaitFor(const std::string& text) const;
  // True once the command in the pane has ended.
  bool Dead() const;
  // The pid of the command running in the pane.
  int PanePid() const;
  // Waits (a few seconds at most) until the program named `program`, run
  // in the pane, is blocked for its next key and tmux has read all it wrote
  // before: from then on the screen changes only when a key is pressed.
  // True if that came; failures print the screen.
  bool WaitForKeyWait(const std::string& program) const;

 private:
  std::string Tmux(const std::vector<std::string>& args) const;

  std::string tmux_;
  std::string socket_;
  std::string config_;
  std::string socket_path_;
};

// The lines of a captured screen.
std::vector<std::string> Lines(const std::string& screen);

}  // namespace nuvarion::testing
