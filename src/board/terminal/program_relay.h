// A program run for the caller (sz, a companion module, a door) on the
// caller's line through the board, and the watch on the line while a program
// reads it itself.
//
// Contract: Relay carries the program's output to the caller and the
// caller's bytes to the program until the program closes its output
// (kProgramDone), or until the caller's side has not answered within
// RelayOptions::answer_within (kUnanswered); on telnet the output goes out
// telnet-escaped and the input comes in with the telnet commands taken out,
// in binary mode both ways when asked for. Watch returns once `program_done`
// is readable. Both end with CallerGone when the caller hangs up or a
// session-ending signal comes, at once and not when the program ends;
// whoever runs the program then ends it. The program keeps its own timeouts
// (sz gives up on a silent receiver): the inactivity limit does not apply.
// Descriptors stay the caller's; every wait is platform::CurrentEnv().Poll().
#pragma once

#include <string>

#include "board/terminal/caller_io.h"
#include "board/terminal/terminal_line.h"

namespace nuvarion::board {

class ProgramRelay {
 public:
  explicit ProgramRelay(TerminalLine& line) : line_(line) {}

  RelayEnd Relay(int to_program, int from_program, const RelayOptions& options);
  void Watch(int program_done);

 private:
  using TimePoint = TerminalLine::TimePoint;
  // One relay's progress.
  struct Run {
    Run(int to, int from, const RelayOptions& relay_options)
        : to_program(to), from_program(from), options(relay_options) {}
    int to_program, from_program;
    const RelayOptions& options;
    bool binary = false;
    // The program's first bytes wait for the caller's answers to the binary
    // requests, so that both ends agree on how each byte is sent.
    bool holding = false;
    TimePoint hold_until{};
    bool answered = true;
    TimePoint answer_by = TimePoint::max();
    std::string to_send;  // caller's bytes not yet taken by the program
  };
  // What a step of a round asks of the relay.
  enum class Next { kGoOn, kNextRound, kProgramDone };

  void Begin(Run& run);
  RelayEnd Finish(Run& run, RelayEnd end);
  // Ends the hold once the client answered (or did not in time), and
  // starts the clock for the caller's answer then.
  void UpdateHold(Run& run, TimePoint now);
  void StartAnswerClock(Run& run);
  // One round from `now`: a wait for whatever of the four ends is ready, then a
  // step for each end that is.
  Next Round(Run& run, TimePoint now, char* buf, size_t size);
  Next FromProgram(Run& run, char* buf, size_t size);
  Next FromCaller(Run& run, char* buf, size_t size);
  Next ToProgram(Run& run);
  // Ends the session when poll() failed other than by a signal; false
  // when it is to be asked again.
  bool PollFailed(int result);

  TerminalLine& line_;
};

}  // namespace nuvarion::board
