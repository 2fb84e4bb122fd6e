// What another process is doing at this moment, as Linux shows it in /proc,
// so that a test waits for a process to reach a point (blocked for its
// caller's input, asleep in a lock wait) instead of sleeping a guessed
// while and hoping it got there. Reading another process's /proc/PID/syscall
// and memory needs ptrace rights over it: tests run as root.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nuvarion::testing {

// True when `pid` is blocked in read(fd) or in a poll/ppoll that waits for
// input on `fd`; false while it runs, is blocked elsewhere, or is gone.
bool WaitsForInputOn(pid_t pid, int fd);

// True when `pid` is asleep in nanosleep or clock_nanosleep (the file layer's
// lock waits sleep between tries; nothing else of the board sleeps).
bool Sleeping(pid_t pid);

// True when `pid` is asleep in the kernel waiting for a record lock
// (fcntl F_SETLKW or F_OFD_SETLKW): a queue, not a poll.
bool WaitsForLock(pid_t pid);

// True when one of the descriptors of `pid` is the file at `path`.
bool HasOpen(pid_t pid, const std::string& path);

// The children of `pid` (all of its threads'), and the first descendant
// whose command name (/proc/PID/comm) is `name` (0: none).
std::vector<pid_t> ChildrenOf(pid_t pid);
pid_t DescendantNamed(pid_t pid, const std::string& name);

// Calls `done` until it answers true; false when `limit` passed first. The
// limit only bounds a hang: the wait ends as soon as `done` does.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace nuvarion::testing
