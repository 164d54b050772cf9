// The replicator's two warnings on its timer, as a small state of their own: the volume of the
// newest journal running low (below 30 % free, posted once and armed again only after the free
// space rose above 30 %), and more snapshots waiting to be sent than the module's threshold
// (posted at most once every 6 hours). One per tracker, used on its thread only.
#pragma once

#include <cstdint>
#include <optional>

namespace duplane {

inline constexpr uint16_t kEventTrackerThreshold = 807;
inline constexpr uint16_t kEventLowFreeSpace = 2304;

class ReplicatorWarnings {
 public:
  // Whether the low-space event is due now for a volume of `total` clusters with `free` free.
  bool LowSpaceDue(uint64_t free, uint64_t total);
  // Whether the threshold event is due at `now` (Unix seconds) with `pending` snapshots waiting
  // and `threshold` allowed (0: no threshold).
  bool ThresholdDue(uint32_t pending, uint32_t threshold, uint64_t now);

  static constexpr uint64_t kThresholdRepeatSeconds = 21600;

 private:
  bool low_space_warned_ = false;
  std::optional<uint64_t> threshold_warned_at_;
};

}  // namespace duplane
