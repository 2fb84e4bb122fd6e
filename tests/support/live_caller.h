// A caller in a session of the real binary that the test holds on line:
// `nuvarion run --board DIR --raw --fast EXTRA...` with standard input a pipe
// the test writes when it chooses, so the caller can wait at a prompt for
// as long as the test needs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/board_fixture.h"

namespace nuvarion::testing {

class LiveCaller {
 public:
  // `environment`: "NAME=value" entries added to the test's own (an
  // address given the way sshd gives it, SSH_CONNECTION=...).
  LiveCaller(const TestBoard& board, const std::vector<std::string>& extra,
             const std::vector<std::string>& environment = {});
  ~LiveCaller();
  LiveCaller(const LiveCaller&) = delete;
  LiveCaller& operator=(const LiveCaller&) = delete;

  void Type(const std::string& text);
  // True once everything typed is read and the session is blocked for the
  // next line (false when it ended, or after 30 s).
  bool WaitAtPrompt();
  // Ends the input and waits for the session: its exit status (-1: killed).
  int HangUpAndWait();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
};

}  // namespace nuvarion::testing
