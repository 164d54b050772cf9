/*
 * Turns free space and the snapshot backlog into yes-or-no answers, remembering earlier ones so
 * that a lasting condition is not reported on every call.
 */
#include "mirror_plugin/tracker/replicator_warnings.h"

namespace duplane {

bool ReplicatorWarnings::LowSpaceDue(uint64_t free, uint64_t total) {
  if (total == 0) return false;
  const double ratio = static_cast<double>(free) / static_cast<double>(total);
  if (ratio > 0.3) {
    low_space_warned_ = false;
    return false;
  }
  // At exactly 0.3 nothing is due and the flag keeps its state.
  if (ratio >= 0.3 || low_space_warned_) return false;
  low_space_warned_ = true;
  return true;
}

bool ReplicatorWarnings::ThresholdDue(uint32_t pending, uint32_t threshold, uint64_t now) {
  if (threshold == 0 || pending <= threshold) return false;
  if (threshold_warned_at_ && now - *threshold_warned_at_ <= kThresholdRepeatSeconds) return false;
  threshold_warned_at_ = now;
  return true;
}

}  // namespace duplane
