// How long the partner links and the synchronisations over them wait between their tries: a
// link's pause after a login that failed or was refused, the cycle of a node out of step that
// asks a partner for its synchronisation, how often a node that a partner synchronizes asks
// it how far it has come, and how long a session that logged in by a partner's name alone stays
// the partner's once the partner holds a link secret (its own links log in again at once, each
// after at most a probe's wait for what it has in flight), and how long a node that could not
// learn its partner's version waits before it asks again (at first, and at most as the waits
// double), and how long a link that stays logged in with its other credentials waits before it
// tells its login again, so that a recovery or agreement of the link secret that got no answer
// is tried again (at first, and at most as the waits double). The module's settings set them
// when it starts ("partner_login_retry_ms", "auto_sync_cycle_ms", "sync_poll_ms",
// "name_only_grace_ms", "partner_version_retry_ms", "partner_version_retry_max_ms",
// "link_recovery_retry_ms", "link_recovery_retry_max_ms" in duplane.conf), before any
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
inline constexpr uint32_t kDefaultRecoveryRetryMilliseconds = 5000;
inline constexpr uint32_t kDefaultRecoveryRetryMaxMilliseconds = 120000;

struct LinkPacing {
  uint32_t login_retry_ms = kDefaultLoginRetryMilliseconds;
  uint32_t auto_sync_cycle_ms = kDefaultAutoSyncCycleMilliseconds;
  uint32_t sync_poll_ms = kDefaultSyncPollMilliseconds;
  uint32_t name_only_grace_ms = kDefaultNameOnlyGraceMilliseconds;
  uint32_t version_retry_ms = kDefaultVersionRetryMilliseconds;
  uint32_t version_retry_max_ms = kDefaultVersionRetryMaxMilliseconds;
  uint32_t recovery_retry_ms = kDefaultRecoveryRetryMilliseconds;
  uint32_t recovery_retry_max_ms = kDefaultRecoveryRetryMaxMilliseconds;
};

// The pause after one of `last` milliseconds of a try repeated while it goes unanswered: `first`
// at first (`last` 0), then twice the last, at most `most` (or `first`, when that is longer).
uint32_t NextDoublingPause(uint32_t last, uint32_t first, uint32_t most);

LinkPacing CurrentLinkPacing();
void SetLinkPacing(const LinkPacing& pacing);

}  // namespace duplane
