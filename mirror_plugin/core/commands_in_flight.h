// The reads and writes a storage device has sent and not yet seen complete, with the tick at
// which each went out, so that a command the storage never finishes shows up. A fixed table of
// 512 buckets keyed by the command record's address. Safe for concurrent use; its lock is held
// only to enter, remove or scan entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "mirror_plugin/runtime/locks.h"

namespace duplane {

class CommandsInFlight {
 public:
  static constexpr size_t kBuckets = 512;

  // Null when the buckets cannot be allocated.
  static std::unique_ptr<CommandsInFlight> Make();
  CommandsInFlight(const CommandsInFlight&) = delete;
  CommandsInFlight& operator=(const CommandsInFlight&) = delete;

  // Enters `record` with the current tick; a record already present keeps its entry. A failed
  // allocation leaves the command untracked.
  void Enter(const void* record);
  void Remove(const void* record);
  size_t count() const { return count_.load(); }
  // The first record in flight for more than `timeout_ms` (the tick's wrap counted by the
  // suite's rule), logged for `method`; null when there is none.
  const void* FindOverdue(const char* method, uint32_t timeout_ms);

 private:
  struct Entry {
    const void* record;
    uint32_t tick;
  };
  explicit CommandsInFlight(std::unique_ptr<std::list<Entry>[]> buckets);
  static size_t BucketOf(const void* record);

  CountingCriticalSection lock_;
  std::unique_ptr<std::list<Entry>[]> buckets_;  // guarded by lock_
  std::atomic<size_t> count_{0};
};

}  // namespace duplane
