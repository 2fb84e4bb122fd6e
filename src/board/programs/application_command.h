// ApplicationCommand: the sysop's program, told of each new application as
// soon as the caller's line is settled. It runs detached from the session
// (which ends without waiting for it), never through a shell, with the
// environment it is given and a time limit; its exit status and the first
// line it writes go to the system log.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nuvarion::board {

struct ApplicationCommandRun {
  std::string program;  // an absolute path, run with no arguments
  // "NAME=value" entries: the program's whole environment beside PATH,
  // HOME, LANG and TZ taken from the board's.
  std::vector<std::string> environment;
  // A file the program may read (the answers) and that is removed once the
  // program has ended; "" for none.
  std::string remove_after;
  // Writes one line to the system log; called in the watcher process.
  std::function<void(const std::string&)> log;
  std::string about;  // names the run in the log: "for Ann Caller (pending)"
  std::chrono::seconds limit{60};
};

// Starts the program in a process of its own, detached: a watcher process
// (not a child of the caller's session, so nothing is left to reap) runs
// it with standard input /dev/null and its output read into a pipe, ends
// its process group at the limit and logs how it went. None of the
// session's descriptors (the caller's line, the user base) reach either
// process. False with a reason when no process can be started.
bool StartApplicationCommand(const ApplicationCommandRun& run,
                             std::string& error);

}  // namespace nuvarion::board
