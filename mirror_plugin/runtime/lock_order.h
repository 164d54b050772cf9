// The one order in which a thread may hold the device's ranked locks: a mirrored device's
// partner list before its header document. Each ranked lock notes on the calling thread when it
// is taken and left; taking one while the thread holds a lock of a higher rank breaks the order,
// which is logged naming both and, in debug builds, ends the process on the spot, before the
// two paths can wait on each other. Per thread; no lock of its own.
#pragma once

#include <cstdint>

namespace duplane {

enum class LockRank : uint8_t {
  kNone = 0,
  kPartnerList = 1,
  kHeaderDocument = 2,
};

// Whether the calling thread may take a lock of `rank` now.
bool LockOrderHolds(LockRank rank);
// Records a lock of `rank` taken (after the check above) or left by the calling thread. A lock
// may be taken again while held (recursion keeps the order).
void NoteLockTaken(LockRank rank);
void NoteLockLeft(LockRank rank);

}  // namespace duplane
