/*
 * Translates sector ranges into bits of a RAM bitmap store, and set bits back into sector ranges.
 * Initialize must succeed first; until then the marking, searching and counting calls return an
 * error or nothing. MarkRegion sets and clears bits, while GetNextChangedRegion and MarkedRuns
 * read them through the same bit search without clearing any. The two differ in their place: the
 * first remembers where it stopped between calls, the second walks from the start each time.
 */
#include "mirror_plugin/link/sync_storage_bitmap.h"

#include <cinttypes>
#include <cstdint>
#include <new>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kNoChangedRegion = 1168;

}  // namespace

CSyncStorageBitMap::~CSyncStorageBitMap() { Deinitialize(); }

// Rounds up: 1000 sectors in blocks of 128 need 8 bits, and so do 1024. Using the remainder avoids
// a sum that could overflow for huge sizes. The block size must not be zero, which Initialize and
// Extend check beforehand.
uint64_t CSyncStorageBitMap::BitsFor(uint64_t storage_sectors, uint32_t block_sectors) {
  return storage_sectors / block_sectors + (storage_sectors % block_sectors != 0 ? 1 : 0);
}

uint32_t CSyncStorageBitMap::Initialize(uint64_t storage_sectors, uint32_t block_sectors) {
  static const char kName[] = "CSyncStorageBitMap::Initialize";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&lock_);
  // A second call is refused rather than starting afresh, which would lose the marks; Deinitialize
  // has to come first.
  if (m_pBitMapStore) {
    LogAlways("%s: Sync storage bitmap is already initialized (m_pBitMapStore = 0x%p)!", kName,
              static_cast<void*>(m_pBitMapStore.get()));
    return kBitMapAlreadyInitialized;
  }
  if (storage_sectors == 0 || block_sectors == 0) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return kInvalidParameter;
  }
  storage_sectors_ = storage_sectors;
  block_sectors_ = block_sectors;
  const uint64_t bits = BitsFor(storage_sectors, block_sectors);
  LogDetail("%s: Bitmap size in bits 0x%" PRIX64 "(%" PRIu64 ")!", kName, bits, bits);
  std::unique_ptr<CRamBitMapStore> store(new (std::nothrow) CRamBitMapStore());
  if (!store) {
    LogAlways("%s: new(std::nothrow)  CRamBitMapStore() failed!", kName);
    return 8;
  }
  const uint32_t result = store->Initialize(bits);
  if (result != 0) return result;
  // The store becomes a member only after its own initialisation succeeded, so a failure leaves
  // the bitmap uninitialised and the call can be repeated.
  m_pBitMapStore = std::move(store);
  return 0;
}

uint32_t CSyncStorageBitMap::Extend(uint64_t storage_sectors, uint32_t block_sectors) {
  static const char kName[] = "CSyncStorageBitMap::Extend";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&lock_);
  if (!m_pBitMapStore) {
    LogAlways("%s: Sync storage bitmap isn't initialized!", kName);
    return kBitMapExtendNotInitialized;
  }
  // The block size has to stay the same because the existing bits stand for blocks of that size.
  if (storage_sectors == 0 || block_sectors == 0 || storage_sectors <= storage_sectors_ ||
      block_sectors != block_sectors_) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return kInvalidParameter;
  }
  // With blocks of 128, growing from 1000 to 1024 sectors stays at 8 bits and leaves the store
  // alone; 1025 needs a ninth.
  const uint64_t bits = BitsFor(storage_sectors, block_sectors);
  LogDetail("%s: New bitmap size is 0x%" PRIX64 "(%" PRIu64 ") bits.", kName, bits, bits);
  // Growth inside the last, partial block keeps its bit; the block's region grows with it.
  if (bits > m_pBitMapStore->GetBitMapSizeInBits()) {
    const uint32_t result = m_pBitMapStore->ExtendBitMap(bits);
    if (result != 0) return result;
  }
  // Set only after the store has grown: MarkRegion checks against this value without the lock and
  // must not accept sectors that have no bit yet. If growing fails, the old size stays in force.
  storage_sectors_ = storage_sectors;
  return 0;
}

// Without a store this only logs and still returns 0, so the destructor can call it in any state.
uint32_t CSyncStorageBitMap::Deinitialize() {
  static const char kName[] = "CSyncStorageBitMap::Deinitialize";
  CountingCriticalSectionGuard hold(&lock_);
  if (m_pBitMapStore) {
    m_pBitMapStore.reset();
    LogDetail("%s: Sync storage bitmap was deinitialized.", kName);
  } else {
    LogDetail("%s: Sync storage bitmap was not initialized.", kName);
  }
  return 0;
}

uint32_t CSyncStorageBitMap::MarkRegion(const p_SyncRegion& region, bool changed) {
  static const char kName[] = "CSyncStorageBitMap::MarkRegion";
  // The range is checked against the size without the lock, as a write in flight reads it.
  const uint64_t storage_sectors = storage_sectors_.load();
  const uint64_t start = region.ullRegionStartSectorNumber;
  const uint64_t size = region.ulRegionSizeInSectors;
  // Testing the start first keeps the subtraction from wrapping, and subtracting avoids the
  // overflow that start + size could have. With 1000 sectors, 10 from sector 990 are accepted and
  // 11 are refused.
  if (size == 0 || start > storage_sectors || size > storage_sectors - start) {
    LogAlways("%s: Region out of range!", kName);
    return kInvalidParameter;
  }
  CountingCriticalSectionGuard hold(&lock_);
  if (!m_pBitMapStore) {
    LogAlways("%s: Sync storage bitmap was not initialized.", kName);
    return kBitMapNotInitialized;
  }
  const uint64_t first = start / block_sectors_;
  // Rounds out to whole blocks. With blocks of 128, 200 sectors from sector 100 give first = 0 and
  // (100 + 200 + 127) / 128 = 3, so blocks 0 to 2. A clear covers the same blocks, even those the
  // region only partly touches.
  const uint64_t count = (start % block_sectors_ + size + block_sectors_ - 1) / block_sectors_;
  return m_pBitMapStore->WriteBits(first, count, changed ? 1 : 0);
}

uint32_t CSyncStorageBitMap::FirstSetBitFrom(uint64_t start, uint64_t* bit) {
  // The store answers by whole bytes, so a bit below `start` in its byte may come back: the walk
  // would then return that block forever and never reach the later ones.
  for (;;) {
    const uint32_t result = m_pBitMapStore->GetFirstSetBit(start, bit);
    // Suppose bits 8 and 13 are set and the search starts at 10: the store may answer 8, which is
    // too low, and the scan below then finds 13.
    if (result != 0 || *bit == kNoSetBit || *bit >= start) return result;
    const uint64_t byte_end = (start / 8 + 1) * 8;
    const uint64_t size = m_pBitMapStore->GetBitMapSizeInBits();
    // The size limit matters in the last byte, where the bitmap may end before the byte does.
    for (uint64_t at = start; at < byte_end && at < size; ++at) {
      uint32_t value = 0;
      if (m_pBitMapStore->ReadBit(at, &value) != 0) break;
      if (value != 0) {
        *bit = at;
        return 0;
      }
    }
    // The next search begins on a byte boundary, where no lower bit of the same byte can come
    // back, so its answer is final.
    start = byte_end;
  }
}

uint32_t CSyncStorageBitMap::FindFrom(uint64_t start, p_SyncRegion* region) {
  uint64_t bit = kNoSetBit;
  const uint32_t result = FirstSetBitFrom(start, &bit);
  if (result != 0) {
    next_search_bit_ = 0;
    return result;
  }
  // The region is left unwritten here, so callers must look at the result before using it.
  if (bit == kNoSetBit) return kNoChangedRegion;
  const uint64_t first_sector = bit * block_sectors_;
  // Cuts the last block to the storage: with 1000 sectors in blocks of 128, bit 7 starts at sector
  // 896 and has 104 sectors left.
  const uint64_t left = storage_sectors_ - first_sector;
  region->ullRegionStartSectorNumber = first_sector;
  region->ulRegionSizeInSectors =
      static_cast<uint32_t>(left < block_sectors_ ? left : block_sectors_);
  // After the last bit the next search starts again at 0.
  next_search_bit_ = bit + 1 >= m_pBitMapStore->GetBitMapSizeInBits() ? 0 : bit + 1;
  return 0;
}

// Since the marks stay, a caller that clears nothing gets the same blocks again and again: with
// bits 2 and 5 set, 2, 5, 2, 5. The walk reports its end only once the marks have been cleared.
uint32_t CSyncStorageBitMap::GetNextChangedRegion(p_SyncRegion* region) {
  CountingCriticalSectionGuard hold(&lock_);
  if (!m_pBitMapStore) {
    LogAlways("%s: Sync storage bitmap was not initialized.",
              "CSyncStorageBitMap::GetNextChangedRegion");
    return kBitMapNotInitialized;
  }
  const uint64_t start = next_search_bit_;
  uint32_t result = FindFrom(start, region);
  // The start was copied beforehand because FindFrom moves the place. A search that already began
  // at 0 has seen every bit and is not repeated.
  if (result == kNoChangedRegion && start > 0) result = FindFrom(0, region);
  if (result == kNoChangedRegion) next_search_bit_ = 0;
  return result;
}

// The answer can be out of date once the lock is released, so the other operations test the store
// again themselves.
bool CSyncStorageBitMap::IsInitialized() {
  CountingCriticalSectionGuard hold(&lock_);
  const bool initialized = m_pBitMapStore != nullptr;
  LogDetail("%s: bResult = %u", "CSyncStorageBitMap::IsInitialized", initialized ? 1u : 0u);
  return initialized;
}

std::vector<p_SyncRegion> CSyncStorageBitMap::MarkedRuns() {
  std::vector<p_SyncRegion> runs;
  CountingCriticalSectionGuard hold(&lock_);
  if (!m_pBitMapStore) return runs;
  // One copy serves the whole walk, because the size changes only under the lock held here.
  const uint64_t storage_sectors = storage_sectors_.load();
  uint64_t bit = kNoSetBit;
  // An error from the store ends the walk like the end of the marks, and the runs found so far are
  // returned.
  for (uint64_t start = 0; FirstSetBitFrom(start, &bit) == 0 && bit != kNoSetBit; start = bit + 1) {
    const uint64_t first = bit * block_sectors_;
    const uint64_t left = storage_sectors - first;
    const uint32_t sectors = static_cast<uint32_t>(left < block_sectors_ ? left : block_sectors_);
    p_SyncRegion* last = runs.empty() ? nullptr : &runs.back();
    // With blocks of 128, bits 2, 3 and 6 give two runs: 256 sectors from 256 and 128 from 768.
    // The sum is taken in 64 bits so that the limit test itself can't wrap.
    if (last != nullptr && last->ullRegionStartSectorNumber + last->ulRegionSizeInSectors == first &&
        uint64_t{last->ulRegionSizeInSectors} + sectors <= UINT32_MAX) {
      last->ulRegionSizeInSectors += sectors;
    } else {
      runs.push_back({first, sectors});
    }
  }
  return runs;
}

// Counts marked blocks, not joined runs: the three bits of the example in MarkedRuns count as 3.
// Without a store the count is not written.
uint32_t CSyncStorageBitMap::GetChangedRegionsCount(uint64_t* count) {
  CountingCriticalSectionGuard hold(&lock_);
  if (!m_pBitMapStore) {
    LogAlways("%s: Sync storage bitmap was not initialized.",
              "CSyncStorageBitMap::GetChangedRegionsCount");
    return kBitMapNotInitialized;
  }
  return m_pBitMapStore->GetCountOfBitsAreSet(count);
}

}  // namespace duplane
