// The draw of a new synchronous snapshot id: random 32-bit values until one is neither 0 nor
// 0xFFFFFFFF (the failure and "none" values) nor the sync id of a snapshot that exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace duplane {

// `random` fills one value, false when the system's generator fails: the id, or 0 then.
uint32_t DrawSyncSnapshotId(const std::function<bool(uint32_t*)>& random,
                            const std::vector<uint32_t>& taken);

}  // namespace duplane
