// CBlocksBarrier: block ranges inside which writes of a device are in flight. A range entered
// serialised waits for, and holds back, every intersecting range; ranges entered unserialised
// wait only for serialised ones. A waiting entry polls every 50 ms of the current clock. Any
// thread may enter and leave.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace duplane {

class CBlocksBarrier {
 public:
  CBlocksBarrier() = default;
  CBlocksBarrier(const CBlocksBarrier&) = delete;
  CBlocksBarrier& operator=(const CBlocksBarrier&) = delete;

  // Enters the range [first, first + sectors) under `block` (an identity, unique while inside).
  // `alertable` is kept for the callers' sake: waits here are never interrupted.
  void EnterBarrier(const void* block, uint64_t first, uint32_t sectors, bool serialise,
                    bool alertable);
  void LeaveBarrier(const void* block);
  size_t size() const;

 private:
  struct Range {
    const void* block;
    uint64_t first;
    uint64_t end;
    bool serialised;
  };
  bool Blocked(uint64_t first, uint64_t end, bool serialise) const;

  mutable std::mutex lock_;
  std::vector<Range> ranges_;  // guarded by lock_
};

}  // namespace duplane
