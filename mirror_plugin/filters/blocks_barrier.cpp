/*
 * Keeps a list of block ranges in use and makes a conflicting newcomer wait. EnterBarrier repeats
 * TryEnterBarrier, which checks and inserts under one hold of the lock, until LeaveBarrier has
 * removed what stood in the way.
 */
#include "mirror_plugin/filters/blocks_barrier.h"

#include <mutex>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

constexpr uint32_t kRetryMilliseconds = 50;
constexpr char kEnter[] = "CBlocksBarrier::EnterBarrier";

}  // namespace

const CBlocksBarrier::BARRIER_BLOCK* CBlocksBarrier::FindConflict(
    const BARRIER_BLOCK& entry) const {
  for (const BARRIER_BLOCK& other : entries_) {
    if (other.block == entry.block) {
      LogDetail("%s: Block with ID = 0x%p already exist!", kEnter, other.block);
      // An identity never conflicts with itself, even when serialised; otherwise a second entry
      // would wait for its own first one.
      continue;
    }
    if (other.length == 0) continue;
    // Ranges are half-open: [0, 8) and [8, 16) only touch and do not intersect. A new entry of
    // length 0 strictly inside a serialised range does count as intersecting and waits.
    const bool intersects = other.start_sector < entry.start_sector + entry.length &&
                            entry.start_sector < other.start_sector + other.length;
    // One serialised side is enough for a conflict; two shared entries may overlap.
    if (!intersects || !(other.serialize || entry.serialize)) continue;
    LogDetail("%s: Intersects exist: ", kEnter);
    LogDetail("%s: CurrentBlockID=0x%p, ullStartSector = 0x%llX, ulLength = %u, bIsSerialize = %u",
              kEnter, entry.block, static_cast<unsigned long long>(entry.start_sector),
              entry.length, entry.serialize ? 1u : 0u);
    LogDetail("%s:  OtherBlockID=0x%p, ullStartSector = 0x%llX, ulLength = %u, bIsSerialize = %u",
              kEnter, other.block, static_cast<unsigned long long>(other.start_sector),
              other.length, other.serialize ? 1u : 0u);
    return &other;
  }
  return nullptr;
}

// Waits without a time limit. The lock is free during each sleep, so that the holder can leave.
// The alertable flag is only logged.
void CBlocksBarrier::EnterBarrier(const void* block, uint64_t start_sector, uint32_t length,
                                  bool serialize, bool alertable) {
  LogDetail(
      "%s: Params(p_ulptrBlockID = 0x%p, p_ullStartSector = 0x%llX, p_ulLength = %u, "
      "p_bSerialize = %u, p_bAlertable = %u)",
      kEnter, block, static_cast<unsigned long long>(start_sector), length, serialize ? 1u : 0u,
      alertable ? 1u : 0u);
  while (!TryEnterBarrier(block, start_sector, length, serialize)) os::Sleep(kRetryMilliseconds);
}

bool CBlocksBarrier::TryEnterBarrier(const void* block, uint64_t start_sector, uint32_t length,
                                     bool serialize) {
  const BARRIER_BLOCK entry{start_sector, length, block, serialize};
  // Check and insertion need this single hold, or two threads could both find no conflict and both
  // enter.
  std::lock_guard hold(lock_);
  if (FindConflict(entry) != nullptr) return false;
  entries_.push_back(entry);
  return true;
}

// Takes out one entry per call, so an identity that entered twice must leave twice.
void CBlocksBarrier::LeaveBarrier(const void* block) {
  LogDetail("%s: Params(p_ulptrBlockID = 0x%p)", "CBlocksBarrier::LeaveBarrier", block);
  std::lock_guard hold(lock_);
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (entry->block == block) {
      entries_.erase(entry);
      return;
    }
  }
}

// Shared and serialised entries count alike, the caller's own included. The answer may be outdated
// as soon as the lock is released, so it reserves nothing.
bool CBlocksBarrier::Intersects(uint64_t start_sector, uint32_t length) const {
  std::lock_guard hold(lock_);
  for (const BARRIER_BLOCK& entry : entries_) {
    if (entry.length != 0 && entry.start_sector < start_sector + length &&
        start_sector < entry.start_sector + entry.length) {
      return true;
    }
  }
  return false;
}

size_t CBlocksBarrier::size() const {
  std::lock_guard hold(lock_);
  return entries_.size();
}

}  // namespace duplane
