// The random back-off of the locks that a mirrored device shares with its partners: two nodes
// that collide both withdraw and retry after a random sleep of 1..200 ms, so that they do not
// keep colliding. The generator is the calling thread's own: a linear congruential one giving
// values 0..32767, seeded by the lock operations that ask for a fresh sequence.
#pragma once

#include <cstdint>

namespace duplane {

// The longest sleep between two attempts, in milliseconds.
inline constexpr uint32_t kDistributedRetryPeriodMs = 200;
// How long a partner's entry or write lock is honoured without word from its owner.
inline constexpr uint32_t kDistributedLockTimeoutMs = 30000;
// How long a partner's entry may keep this node's own Enter out before its owner is asked once
// whether it still holds the section (its Leave may have been lost on a link that went down).
inline constexpr uint32_t kDistributedEntryQueryMs = 1000;

// Seeds the calling thread's generator with the current time in whole seconds since 1970, as a
// single-writer sharer does when it is made.
void SeedDistributedBackoffWithTime();
// The next value 0..32767 of the calling thread's generator.
uint32_t NextDistributedBackoffValue();

// One lock operation's retries: counts them and sleeps before each on the current clock.
class DistributedBackoff {
 public:
  // `method` and `id_name` ("CSid" or "SWMRid") name the lock in the trace lines. With `seed`
  // the thread's generator starts again from (thread id + seconds since 1970 + lock id), which
  // is logged; without, the operation draws on from wherever the thread's generator stands.
  DistributedBackoff(const char* method, const char* id_name, uint16_t id, bool seed);
  // Draws the next sleep (1..200 ms), logs the retry and returns the sleep's length.
  uint32_t NextSleep();
  // NextSleep, then sleeps that long.
  void Pause();

 private:
  const char* method_;
  const char* id_name_;
  uint16_t id_;
  int retries_ = 0;
};

}  // namespace duplane
