// Serving a real caller through the tools the README names (sshd, inetd):
// a daemon of the test's own on a free loopback port, the caller's client
// in a tmux pane, and the questionnaire answered as a person would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/terminal/tmux_pane.h"

namespace nuvarion::testing {

// A port on the loopback interface that nothing listens on just now; 0 if
// none could be had.
int FreeLoopbackPort();

// A program run in the foreground with its standard error (and output) in
// `log_path`; stopped with SIGTERM and reaped when the object goes, so a
// failing test leaves no daemon behind.
class Daemon {
 public:
  Daemon(const std::vector<std::string>& argv, const std::string& log_path);
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // Waits until something listens on 127.0.0.1:`port` (read from
  // /proc/net/tcp, so no connection is made) while the daemon still runs.
  bool ListeningOn(int port) const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The board's header as the caller's terminal shows it: the title, its
// rule, one empty line.
void ExpectBoardHeader(const std::string& screen);

// A screen (menu function 15) stays until a key: waits until it shows
// `text` with the board's prompt under it, then presses Enter.
void PassScreen(const TmuxPane& pane, const std::string& text);

// From the logon prompt ("Your name: ") to the first question: a new
// caller `name` chooses `password` (the screen shows stars only) and the
// board's own language.
void SignUp(const TmuxPane& pane, const std::string& name,
            const std::string& password);

// From the opening screen to the closing screen: answers every question of
// the demo board, declines the follow-up set and both downloads.
void AnswerTheQuestionnaire(const TmuxPane& pane);

// From the logon prompt to the closing screen: SignUp as `name`, then
// AnswerTheQuestionnaire.
void TakeTheQuestionnaire(const TmuxPane& pane, const std::string& name);

// After a caller `name` took the questionnaire on the board in `dir`: the
// record is in the user base and the report in the sysop's area.
void ExpectRecordAndReport(const std::string& dir, const std::string& name);

}  // namespace nuvarion::testing
