/*
 * Holds the process-wide pauses in separate atomics, so threads read and set them without a lock.
 */
#include "mirror_plugin/link/link_pacing.h"

#include <algorithm>
#include <atomic>

namespace duplane {
namespace {

std::atomic<uint32_t> g_login_retry_ms{kDefaultLoginRetryMilliseconds};
std::atomic<uint32_t> g_auto_sync_cycle_ms{kDefaultAutoSyncCycleMilliseconds};
std::atomic<uint32_t> g_sync_poll_ms{kDefaultSyncPollMilliseconds};
std::atomic<uint32_t> g_name_only_grace_ms{kDefaultNameOnlyGraceMilliseconds};
std::atomic<uint32_t> g_version_retry_ms{kDefaultVersionRetryMilliseconds};
std::atomic<uint32_t> g_version_retry_max_ms{kDefaultVersionRetryMaxMilliseconds};

}  // namespace

LinkPacing CurrentLinkPacing() {
  return LinkPacing{g_login_retry_ms.load(), g_auto_sync_cycle_ms.load(), g_sync_poll_ms.load(),
                    g_name_only_grace_ms.load(), g_version_retry_ms.load(), g_version_retry_max_ms.load()};
}

// Stores field by field, so a reader at the same moment may get some new and some old values;
// hence it belongs before the devices start.
void SetLinkPacing(const LinkPacing& pacing) {
  g_login_retry_ms = pacing.login_retry_ms;
  g_auto_sync_cycle_ms = pacing.auto_sync_cycle_ms;
  g_sync_poll_ms = pacing.sync_poll_ms;
  g_name_only_grace_ms = pacing.name_only_grace_ms;
  g_version_retry_ms = pacing.version_retry_ms;
  g_version_retry_max_ms = pacing.version_retry_max_ms;
}

// Doubling in 64 bits keeps a large `last` from wrapping round. With `first` 1000 and `most` 10000
// the pauses run 1000, 2000, 4000, 8000, 10000 and then stay there.
uint32_t NextDoublingPause(uint32_t last, uint32_t first, uint32_t most) {
  if (last == 0) return first;
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{last} * 2, std::max(first, most)));
}

}  // namespace duplane
