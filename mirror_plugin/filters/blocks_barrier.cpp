#include "mirror_plugin/filters/blocks_barrier.h"

#include <algorithm>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

constexpr uint32_t kRetryMilliseconds = 50;

}  // namespace

bool CBlocksBarrier::Blocked(uint64_t first, uint64_t end, bool serialise) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [&](const Range& range) {
    return (serialise || range.serialised) && range.first < end && first < range.end;
  });
}

void CBlocksBarrier::EnterBarrier(const void* block, uint64_t first, uint32_t sectors,
                                  bool serialise, bool) {
  const uint64_t end = first + sectors < first ? UINT64_MAX : first + sectors;
  std::unique_lock hold(lock_);
  while (Blocked(first, end, serialise)) {
    hold.unlock();
    os::Sleep(kRetryMilliseconds);
    hold.lock();
  }
  if (std::any_of(ranges_.begin(), ranges_.end(),
                  [block](const Range& range) { return range.block == block; })) {
    LogAlways("%s: Block with ID = 0x%p already exist!", "CBlocksBarrier::EnterBarrier", block);
  }
  ranges_.push_back({block, first, end, serialise});
}

void CBlocksBarrier::LeaveBarrier(const void* block) {
  std::lock_guard hold(lock_);
  auto found = std::find_if(ranges_.begin(), ranges_.end(),
                            [block](const Range& range) { return range.block == block; });
  if (found != ranges_.end()) ranges_.erase(found);
}

size_t CBlocksBarrier::size() const {
  std::lock_guard hold(lock_);
  return ranges_.size();
}

}  // namespace duplane
