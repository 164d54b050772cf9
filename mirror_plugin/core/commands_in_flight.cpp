/*
 * Commands are hashed by address into lists that one lock guards, each entry stamped with its
 * starting tick. Enter and Remove search the same bucket for an address, so one lookup decides
 * both duplicates and removal. FindOverdue walks the whole table under that lock, so commands
 * entering or leaving wait while it scans.
 */
#include "mirror_plugin/core/commands_in_flight.h"

#include <new>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {

std::unique_ptr<CommandsInFlight> CommandsInFlight::Make() {
  std::unique_ptr<std::list<Entry>[]> buckets(new (std::nothrow) std::list<Entry>[kBuckets]);
  if (!buckets) return nullptr;
  // If this allocation fails, the buckets are still freed, because a unique_ptr owns them.
  return std::unique_ptr<CommandsInFlight>(new (std::nothrow) CommandsInFlight(std::move(buckets)));
}

CommandsInFlight::CommandsInFlight(std::unique_ptr<std::list<Entry>[]> buckets)
    : buckets_(std::move(buckets)) {}

size_t CommandsInFlight::BucketOf(const void* record) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)) % kBuckets;
}

void CommandsInFlight::Enter(const void* record) {
  CountingCriticalSectionGuard hold(&lock_);
  std::list<Entry>& bucket = buckets_[BucketOf(record)];
  for (const Entry& entry : bucket) {
    if (entry.record == record) return;
  }
  try {
    bucket.push_back({record, os::TickCount()});
  } catch (const std::bad_alloc&) {
    return;  // untracked, and sent all the same
  }
  // Reached only after a real insertion, so a Remove of an untracked record finds nothing and
  // leaves the count right.
  ++count_;
}

void CommandsInFlight::Remove(const void* record) {
  CountingCriticalSectionGuard hold(&lock_);
  std::list<Entry>& bucket = buckets_[BucketOf(record)];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->record != record) continue;
    bucket.erase(it);
    --count_;
    return;
  }
}

const void* CommandsInFlight::FindOverdue(const char* method, uint32_t timeout_ms) {
  CountingCriticalSectionGuard hold(&lock_);
  const uint32_t now = os::TickCount();
  for (size_t b = 0; b < kBuckets; ++b) {
    for (const Entry& entry : buckets_[b]) {
      const uint32_t elapsed = os::TickElapsed(entry.tick, now);
      // Strictly more: with a timeout of 30000, an entry at 30000 ms is passed over and one at
      // 30001 is reported.
      if (elapsed <= timeout_ms) continue;
      LogAlways("%s: Found task(0x%p) that executing time (%u msec) more then timeout (%u msec)!",
                method, entry.record, elapsed, timeout_ms);
      return entry.record;
    }
  }
  return nullptr;
}

}  // namespace duplane
