// What the test Envs (MemoryEnv, FaultInjectingEnv) share: a count of the
// calls made of each kind, and calls planned to fail, in the style of
// SQLite's test_syscall.c: "the Nth write from now fails with ENOSPC".
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/env.h"

namespace nuvarion::platform {

class FaultPlan {
 public:
  // The `nth` call of `kind` from now (1: the very next) fails with `code`.
  // Several may be planned, of one kind or of several.
  void FailNth(EnvCall kind, int nth, int code);
  // Every call of `kind` from the `nth` on fails with `code` (a disk that
  // stays full).
  void FailFrom(EnvCall kind, int nth, int code);
  // Drops every planned failure; the counts stay.
  void ClearFaults();

  // Calls of `kind` made since the start or the last ResetCounts, failed
  // ones included.
  std::int64_t Count(EnvCall kind) const;
  void ResetCounts();

  // Counts a call of `kind`: false with errno set when it is to fail.
  bool Admit(EnvCall kind);

 private:
  struct Fault {
    EnvCall kind;
    std::int64_t at;  // the count of `kind` at which it strikes
    bool sticky;      // and every call after it
    int code;
  };
  mutable std::mutex mutex_;
  std::array<std::int64_t, static_cast<size_t>(EnvCall::kCount)> counts_{};
  std::vector<Fault> faults_;
};

}  // namespace nuvarion::platform
