// How long the partner links and the synchronisations over them wait between their tries: a
// link's pause after a login that failed or was refused, the cycle of a node out of step that
// asks a partner for its synchronisation, and how often a node that a partner synchronizes asks
// it how far it has come. The module's settings set them when it starts
// ("partner_login_retry_ms", "auto_sync_cycle_ms", "sync_poll_ms" in duplane.conf), before any
// device runs; every thread reads them from then on. Tests shorten them, so that a partner that is
// back is linked and in step again in a moment rather than after the product's pauses.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t kDefaultLoginRetryMilliseconds = 5000;
inline constexpr uint32_t kDefaultAutoSyncCycleMilliseconds = 5000;
inline constexpr uint32_t kDefaultSyncPollMilliseconds = 1000;

struct LinkPacing {
  uint32_t login_retry_ms = kDefaultLoginRetryMilliseconds;
  uint32_t auto_sync_cycle_ms = kDefaultAutoSyncCycleMilliseconds;
  uint32_t sync_poll_ms = kDefaultSyncPollMilliseconds;
};

LinkPacing CurrentLinkPacing();
void SetLinkPacing(const LinkPacing& pacing);

}  // namespace duplane
