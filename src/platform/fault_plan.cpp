#include "platform/fault_plan.h"

#include <algorithm>
#include <cerrno>

namespace nuvarion::platform {

void FaultPlan::FailNth(EnvCall kind, int nth, int code) {
  std::lock_guard<std::mutex> hold(mutex_);
  faults_.push_back(
      {kind, counts_[static_cast<size_t>(kind)] + nth, false, code});
}

void FaultPlan::FailFrom(EnvCall kind, int nth, int code) {
  std::lock_guard<std::mutex> hold(mutex_);
  faults_.push_back(
      {kind, counts_[static_cast<size_t>(kind)] + nth, true, code});
}

void FaultPlan::ClearFaults() {
  std::lock_guard<std::mutex> hold(mutex_);
  faults_.clear();
}

std::int64_t FaultPlan::Count(EnvCall kind) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return counts_[static_cast<size_t>(kind)];
}

void FaultPlan::ResetCounts() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Planned faults keep their place relative to the calls still to come.
  for (Fault& f : faults_) f.at -= counts_[static_cast<size_t>(f.kind)];
  counts_.fill(0);
}

bool FaultPlan::Admit(EnvCall kind) {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::int64_t n = ++counts_[static_cast<size_t>(kind)];
  const auto hit =
      std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
        return f.kind == kind && (f.sticky ? n >= f.at : n == f.at);
      });
  if (hit == faults_.end()) return true;
  errno = hit->code;
  if (!hit->sticky) faults_.erase(hit);
  return false;
}

}  // namespace nuvarion::platform
