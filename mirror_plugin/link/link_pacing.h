// How long the partner links and the synchronisations over them wait between their tries: a
// link's pause after a login that failed or was refused, the cycle of a node out of step that
// asks a partner for its synchronisation, how often a node that a partner synchronizes asks
// it how far it has come, and how long a session that logged in by a partner's name alone stays
// the partner's once the partner holds a link secret (its own links log in again at once, each
// after at most a probe's wait for what it has in flight), and how long a node that could not
// learn its partner's version waits before it asks again (at first, and at most as the waits
// double). The module's settings set them when it starts ("partner_login_retry_ms",
// "auto_sync_cycle_ms", "sync_poll_ms", "name_only_grace_ms", "partner_version_retry_ms",
// "partner_version_retry_max_ms" in duplane.conf), before any
// device runs; every thread reads them from then on. Tests shorten them, so that a partner that is
// back is linked and in step again in a moment rather than after the product's pauses.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t kDefaultLoginRetryMilliseconds = 5000;
inline constexpr uint32_t kDefaultAutoSyncCycleMilliseconds = 5000;
inline constexpr uint32_t kDefaultSyncPollMilliseconds = 1000;
inline constexpr uint32_t kDefaultNameOnlyGraceMilliseconds = 3000;
inline constexpr uint32_t kDefaultVersionRetryMilliseconds = 1000;
inline constexpr uint32_t kDefaultVersionRetryMaxMilliseconds = 10000;

struct LinkPacing {
  uint32_t login_retry_ms = kDefaultLoginRetryMilliseconds;
  uint32_t auto_sync_cycle_ms = kDefaultAutoSyncCycleMilliseconds;
  uint32_t sync_poll_ms = kDefaultSyncPollMilliseconds;
  uint32_t name_only_grace_ms = kDefaultNameOnlyGraceMilliseconds;
  uint32_t version_retry_ms = kDefaultVersionRetryMilliseconds;
  uint32_t version_retry_max_ms = kDefaultVersionRetryMaxMilliseconds;
};

// The pause after one of `last` milliseconds of a try repeated while it goes unanswered: `first`
// at first (`last` 0), then twice the last, at most `most` (or `first`, when that is longer).
uint32_t NextDoublingPause(uint32_t last, uint32_t first, uint32_t most);

LinkPacing CurrentLinkPacing();
void SetLinkPacing(const LinkPacing& pacing);

}  // namespace duplane
