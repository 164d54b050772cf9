/*
 * Draws pseudo-random sleeps from a per-thread state, which either seeding replaces and each draw
 * advances.
 */
#include "mirror_plugin/core/distributed_backoff.h"

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"

namespace duplane {
namespace {

// Threads that never seed all start from 1 and draw the same sequence.
thread_local uint32_t backoff_state = 1;

uint32_t SecondsSince1970() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(os::UtcNow().time_since_epoch()).count());
}

}  // namespace

void SeedDistributedBackoffWithTime() { backoff_state = SecondsSince1970(); }

DistributedBackoff::DistributedBackoff(const char* method, const char* id_name, uint16_t id,
                                       bool seed)
    : method_(method), id_name_(id_name), id_(id) {
  if (!seed) return;
  backoff_state = os::CurrentThreadId() + SecondsSince1970() + id;
  LogDetail("%s: (%s = 0x%X) iseed = 0x%x.", method_, id_name_, id_, backoff_state);
}

uint32_t NextDistributedBackoffValue() {
  // Unsigned arithmetic wraps at 32 bits by intent. From state 1 the next is 2745024, whose upper
  // half gives 41.
  backoff_state = backoff_state * 214013u + 2531011u;
  return (backoff_state >> 16) & 0x7FFF;
}

uint32_t DistributedBackoff::NextSleep() {
  // The remainder is 0 to 199 and the added 1 rules out a zero sleep: 41 gives 42 ms.
  const uint32_t sleep = NextDistributedBackoffValue() % kDistributedRetryPeriodMs + 1;
  ++retries_;
  LogDetail("%s: (%s = 0x%X) retry #%d after sleep %u ms...", method_, id_name_, id_, retries_,
            sleep);
  return sleep;
}

void DistributedBackoff::Pause() { os::Sleep(NextSleep()); }

}  // namespace duplane
