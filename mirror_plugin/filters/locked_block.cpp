#include "mirror_plugin/filters/locked_block.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/waitable.h"

namespace duplane {

LockedBlock::LockedBlock(const LockedBlockGuid& block_id, int64_t start, uint32_t count)
    : id(block_id), start_sector(start), sector_count(count) {}

void LockedBlock::waitUntilBecomesFreeAndLockBlock() { os::WaitForOne(event_, os::kInfinite); }

void LockedBlock::unlockBlock() { event_.Set(); }

void LockedBlock::addRef(LockedBlock* block) { block->reference_count.fetch_add(1); }

void LockedBlock::release(LockedBlock* block) {
  if (block->reference_count.fetch_sub(1) != 1) return;
  if (block->list_ != nullptr) block->list_->Remove(block);
  delete block;
}

bool LockedBlock::Intersects(int64_t start, uint32_t count) const {
  return start_sector < start + static_cast<int64_t>(count) &&
         start_sector + static_cast<int64_t>(sector_count) > start;
}

LockedBlockList::~LockedBlockList() {
  for (LockedBlock* block : blocks_) delete block;
}

void LockedBlockList::Append(LockedBlock* block) {
  std::lock_guard hold(lock_);
  block->list_ = this;
  blocks_.push_back(block);
}

LockedBlock* LockedBlockList::Find(const std::function<bool(const LockedBlock&)>& match) const {
  std::lock_guard hold(lock_);
  const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                  [&](const LockedBlock* block) { return match(*block); });
  return found == blocks_.end() ? nullptr : *found;
}

void LockedBlockList::ForEach(const std::function<void(const LockedBlock&)>& visit) const {
  std::lock_guard hold(lock_);
  for (const LockedBlock* block : blocks_) visit(*block);
}

size_t LockedBlockList::size() const {
  std::lock_guard hold(lock_);
  return blocks_.size();
}

void LockedBlockList::Remove(LockedBlock* block) {
  std::lock_guard hold(lock_);
  blocks_.remove(block);
  block->list_ = nullptr;
}

uint64_t GuidTail(const LockedBlockGuid& id) {
  uint64_t tail = 0;
  std::memcpy(&tail, id.data4, sizeof tail);
  return tail;
}

}  // namespace duplane
