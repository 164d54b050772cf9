// CBlocksBarrier: block ranges of one mirrored device inside which writes or synchronisation
// copies are in flight. An entry either shares its range with other shared entries or demands it
// for itself (serialised); an entry that conflicts with one already inside polls every 50 ms of
// the current clock, outside the barrier's lock, until it does not (no queue, no fairness). An
// entry of length 0 is invisible to the others. Entries are named by an opaque identity of the
// caller's, by which they leave. Any thread may enter and leave; the barrier logs in the
// mirrored device's category.
#pragma once

#include <cstdint>
#include <list>

#include "mirror_plugin/runtime/locks.h"

namespace duplane {

class CBlocksBarrier {
 public:
  CBlocksBarrier() = default;
  CBlocksBarrier(const CBlocksBarrier&) = delete;
  CBlocksBarrier& operator=(const CBlocksBarrier&) = delete;

  // Returns once the range [start_sector, start_sector + length) is entered under `block`. An
  // identity already inside is logged and entered a second time. `alertable` is kept for the
  // callers' sake: this platform queues no procedure calls to a sleeping thread.
  void EnterBarrier(const void* block, uint64_t start_sector, uint32_t length, bool serialize,
                    bool alertable);
  // Enters as EnterBarrier does when nothing inside conflicts: false, with nothing entered, when
  // the entry would have to wait.
  bool TryEnterBarrier(const void* block, uint64_t start_sector, uint32_t length, bool serialize);
  // Removes the earliest entry of `block`; nothing when it has none.
  void LeaveBarrier(const void* block);
  // Whether an entry inside overlaps [start_sector, start_sector + length).
  bool Intersects(uint64_t start_sector, uint32_t length) const;
  size_t size() const;

 private:
  struct BARRIER_BLOCK {
    uint64_t start_sector;
    uint32_t length;
    const void* block;
    bool serialize;
  };
  // The first entry inside that the new one conflicts with, or null; logs duplicates and the
  // conflict. Called with lock_ held.
  const BARRIER_BLOCK* FindConflict(const BARRIER_BLOCK& entry) const;

  mutable CriticalSection lock_;
  std::list<BARRIER_BLOCK> entries_;  // in the order they entered; guarded by lock_
};

}  // namespace duplane
