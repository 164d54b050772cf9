// A block region a partner names for this node to read or write (the clearing's zeros, the
// hash of a range): checked against the device before anything is touched, and moved through
// one bounded buffer a step at a time, whatever the region's size.
#pragma once

#include <algorithm>
#include <cstdint>

#include "mirror_plugin/core/lumivane_storage_device.h"

namespace duplane::receiver {

// The most bytes one step of a region moves.
inline constexpr uint32_t kRegionStepBytes = 1u << 20;

// Whether `blocks` blocks from `first` lie on the storage (false when its size is unknown);
// `*capacity` is its size in blocks.
inline bool RegionWithinStorage(CLumivaneStorageDevice& storage, uint64_t first, uint32_t blocks,
                                uint64_t* capacity) {
  uint32_t logical = 0, physical = 0, provisioning = 0, zeros = 0;
  *capacity = 0;
  return storage.GetSizeEx(capacity, &logical, &physical, &provisioning, &zeros) == 0 &&
         first <= *capacity && blocks <= *capacity - first;
}

// The blocks of one step for blocks of `block_size` bytes (at least one).
inline uint32_t RegionStepBlocks(uint32_t block_size) {
  return std::max<uint32_t>(1, kRegionStepBytes / std::max<uint32_t>(1, block_size));
}

// Calls `step(lba, count)` for each step of the region in order until one returns false:
// whether every step returned true.
template <typename Step>
bool ForEachRegionStep(uint64_t first, uint32_t blocks, uint32_t block_size, Step step) {
  const uint32_t step_blocks = RegionStepBlocks(block_size);
  for (uint32_t done = 0; done < blocks;) {
    const uint32_t count = std::min(blocks - done, step_blocks);
    if (!step(first + done, count)) return false;
    done += count;
  }
  return true;
}

}  // namespace duplane::receiver
