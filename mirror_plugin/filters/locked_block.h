// LockedBlock: the blocks of one COMPARE AND WRITE held in a filter's list while it runs, so that
// an intersecting one waits for it. Named by a GUID that is the same on every node of a mirror.
// The block counts its users: its creator and every command that waits on it hold one reference
// each, and the last release takes it out of its list and deletes it. Each user unlocks it once
// when done; its auto-reset event lets the waiters go one after the other.
//
// LockedBlockList: the list of a filter, in insertion order. The list's own structure is guarded
// by a lock of its own, held only while it changes or is walked, never while a block is waited
// for. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "mirror_plugin/link/partner_payloads.h"
#include "platform/os/sync.h"

namespace duplane {

class LockedBlockList;

class LockedBlock {
 public:
  LockedBlock(const LockedBlockGuid& id, int64_t start_sector, uint32_t sector_count);
  virtual ~LockedBlock() = default;
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  // Waits without time limit until the block is unlocked by its holder.
  virtual void waitUntilBecomesFreeAndLockBlock();
  // Lets the next waiter go.
  virtual void unlockBlock();

  static void addRef(LockedBlock* block);
  // Drops one reference; the last takes the block out of its list and deletes it.
  static void release(LockedBlock* block);

  // Whether the block's range meets [start, start + count) (signed 64-bit comparison).
  bool Intersects(int64_t start, uint32_t count) const;

  const LockedBlockGuid id;
  // The range; changed only by its holder (widening) or by the partner's notices, both under the
  // compare-and-write section.
  int64_t start_sector;
  uint32_t sector_count;
  std::atomic<int32_t> reference_count{1};

 protected:
  os::Event event_{os::EventReset::kAuto, false};

 private:
  friend class LockedBlockList;
  LockedBlockList* list_ = nullptr;
};

class LockedBlockList {
 public:
  LockedBlockList() = default;
  // Deletes every block still listed.
  ~LockedBlockList();
  LockedBlockList(const LockedBlockList&) = delete;
  LockedBlockList& operator=(const LockedBlockList&) = delete;

  void Append(LockedBlock* block);
  // The first block (in list order) for which `match` holds, or null.
  LockedBlock* Find(const std::function<bool(const LockedBlock&)>& match) const;
  // Calls `visit` for every block in list order.
  void ForEach(const std::function<void(const LockedBlock&)>& visit) const;
  size_t size() const;

 private:
  friend class LockedBlock;
  void Remove(LockedBlock* block);

  mutable std::mutex lock_;
  std::list<LockedBlock*> blocks_;  // guarded by lock_
};

// The block identifier as the logs print it: Data1, Data2, Data3 and Data4 as one number.
uint64_t GuidTail(const LockedBlockGuid& id);

}  // namespace duplane
