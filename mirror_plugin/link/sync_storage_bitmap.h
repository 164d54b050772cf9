// CSyncStorageBitMap: which fixed-size blocks of a mirrored device changed since a partner was
// last in sync, one bit a block (a set bit: copy the block to the partner). A last block shorter
// than the others has its bit too, and its region ends with the storage, so that writes there
// are copied like any other. Every operation holds the bitmap's lock for its bit work; any
// thread may call. Results are Windows error codes (bitmap_store.h, and 1168 when no block is
// marked).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mirror_plugin/link/bitmap_store.h"
#include "mirror_plugin/runtime/locks.h"

namespace duplane {

struct p_SyncRegion {
  uint64_t ullRegionStartSectorNumber = 0;
  uint32_t ulRegionSizeInSectors = 0;
};

class CSyncStorageBitMap {
 public:
  CSyncStorageBitMap() = default;
  ~CSyncStorageBitMap();
  CSyncStorageBitMap(const CSyncStorageBitMap&) = delete;
  CSyncStorageBitMap& operator=(const CSyncStorageBitMap&) = delete;

  // The number of bits that `storage_sectors` in blocks of `block_sectors` need.
  static uint64_t BitsFor(uint64_t storage_sectors, uint32_t block_sectors);

  uint32_t Initialize(uint64_t storage_sectors, uint32_t block_sectors);
  // Grows to `storage_sectors` (more than now) in blocks of the same size; new blocks unmarked.
  uint32_t Extend(uint64_t storage_sectors, uint32_t block_sectors);
  uint32_t Deinitialize();
  // Marks (or clears) every block that the region touches.
  uint32_t MarkRegion(const p_SyncRegion& region, bool changed);
  // The next marked block after the last one returned, round the bitmap; the marks stay.
  uint32_t GetNextChangedRegion(p_SyncRegion* region);
  bool IsInitialized();
  uint32_t GetChangedRegionsCount(uint64_t* count);
  // Every marked block from the first on, adjacent ones joined into one region of at most
  // UINT32_MAX sectors; the marks stay, and so does GetNextChangedRegion's place. None when
  // nothing is marked or the bitmap is not initialized.
  std::vector<p_SyncRegion> MarkedRuns();

 private:
  // Under the lock: the first set bit at or after `start` (the store's search starts at the
  // byte that holds `start`); kNoSetBit when none.
  uint32_t FirstSetBitFrom(uint64_t start, uint64_t* bit);
  // Under the lock: the region of the first set bit from `start`; 1168 when none.
  uint32_t FindFrom(uint64_t start, p_SyncRegion* region);

  std::atomic<uint64_t> storage_sectors_{0};  // read without the lock by MarkRegion
  uint32_t block_sectors_ = 0;
  std::unique_ptr<CRamBitMapStore> m_pBitMapStore;
  uint64_t next_search_bit_ = 0;
  CountingCriticalSection lock_;
};

}  // namespace duplane
