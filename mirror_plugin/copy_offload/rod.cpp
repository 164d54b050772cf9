#include "mirror_plugin/copy_offload/rod.h"

#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {

uint32_t CROD::Initialize(uint32_t type, std::vector<RangeDescriptor> ranges,
                          uint32_t inactivity_timeout_s, uint32_t populate_id, uint64_t unique_id,
                          SscScsiCommandExecutorEx* executor) {
  type_ = type;
  ranges_ = std::move(ranges);
  inactivity_timeout_s_ = inactivity_timeout_s;
  populate_id_ = populate_id;
  unique_id_ = unique_id;
  executor_ = executor;
  return 0;
}

bool CROD::IsExpired() {
  static const char kName[] = "CROD::IsExpired";
  const bool expired = os::TickElapsed(last_used_.load(), os::TickCount()) >
                       uint64_t{inactivity_timeout_s_} * 1000;
  if (expired && iUsingRefCount.load() == 0) {
    if (used_.load()) {
      LogDetail("%s: ROD(0x%p) has been used and expired.", kName, static_cast<void*>(this));
    } else {
      LogDetail("%s: ROD(0x%p) has been expired and hasn't been used!", kName,
                static_cast<void*>(this));
    }
  }
  return expired;
}

void CROD::UpdateTimeLastUsed() { last_used_.store(os::TickCount()); }

int32_t CROD::Ref() {
  const int32_t count = iRef.fetch_add(1) + 1;
  LogDetail("%s: this = 0x%p, iRef = %d", "CROD::Ref", static_cast<void*>(this), count);
  return count;
}

int32_t CROD::Deref() {
  const int32_t old = iRef.fetch_sub(1);
  if (old - 1 < 0) LogAssertFailed("Rod", __LINE__, "iRef >= 0");
  LogDetail("%s: this = 0x%p, iRef = %d", "CROD::Deref", static_cast<void*>(this), old - 1);
  if (old == 1) delete this;
  return old - 1;
}

void CROD::Validate(const SscScsiCommandExecutorEx* executor, uint64_t lba, uint64_t count) {
  if (executor != executor_ || count == 0) return;
  for (const RangeDescriptor& range : ranges_) {
    if (range.lba < lba + count && lba < range.lba + range.blocks) valid_.store(false);
  }
}

int32_t CROD::UsingRef() {
  const int32_t count = iUsingRefCount.fetch_add(1) + 1;
  LogDetail("%s: this = 0x%p, iUsingRefCount = %d", "CROD::UsingRef", static_cast<void*>(this),
            count);
  return count;
}

int32_t CROD::UsingDeref() {
  const int32_t count = iUsingRefCount.fetch_sub(1) - 1;
  LogDetail("%s: this = 0x%p, iUsingRefCount = %d", "CROD::UsingDeref", static_cast<void*>(this),
            count);
  return count;
}

}  // namespace duplane
