#include "mirror_plugin/runtime/locks.h"

#include <new>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace duplane {

CountingCriticalSection::~CountingCriticalSection() {
  while (--count_ >= 0) {
    section_.Leave();
    NoteLockLeft(rank_);
  }
}

void CountingCriticalSection::Enter() {
  NoteLockTaken(rank_);
  section_.Enter();
  ++count_;
}

void CountingCriticalSection::Leave() {
  --count_;
  section_.Leave();
  NoteLockLeft(rank_);
}

MRSW_Lock::~MRSW_Lock() { WaitForNoReaders(); }

void MRSW_Lock::WaitForNoReaders() { WaitForNoReadersWithin(os::kInfinite); }

bool MRSW_Lock::WaitForNoReadersWithin(uint32_t timeout_ms) {
  const uint64_t deadline =
      timeout_ms == os::kInfinite ? 0 : os::MonotonicMilliseconds() + timeout_ms;
  // A reader that takes the count to zero sets the event only when it sees a waiter, so the
  // count is looked at again after each reset: a leave before the reset was seen by the look.
  waiting_.fetch_add(1);
  bool none = true;
  while (readers_.load() > 0) {
    no_readers_.Reset();
    if (readers_.load() <= 0) break;
    const uint32_t woken = timeout_ms == os::kInfinite
                               ? os::WaitForOne(no_readers_, os::kInfinite)
                               : os::WaitForOneUntil(no_readers_, deadline);
    if (woken == os::kWaitTimeout) {
      none = readers_.load() <= 0;
      break;
    }
  }
  waiting_.fetch_sub(1);
  return none;
}

void MRSW_Lock::enter_reader() {
  // Counted first, then the writers looked at: a writer that counts itself in first sees this
  // reader when it waits for the readers, or this reader sees it and steps back to the gate.
  if (writers_.load() == 0) {
    readers_.fetch_add(1);
    if (writers_.load() == 0) return;
    release_reader();
  }
  gate_.Enter();
  readers_.fetch_add(1);
  gate_.Leave();
}

bool MRSW_Lock::try_enter_reader() {
  if (writers_.load() != 0) return false;
  readers_.fetch_add(1);
  if (writers_.load() == 0) return true;
  release_reader();
  return false;
}

void MRSW_Lock::release_reader() {
  if (readers_.fetch_sub(1) == 1 && waiting_.load() != 0) no_readers_.Set();
}

void MRSW_Lock::enter_writer_giving_way(uint32_t hold_ms) {
  wanting_.fetch_add(1);
  for (;;) {
    gate_.Enter();
    writers_.fetch_add(1);
    if (WaitForNoReadersWithin(hold_ms)) return;
    // The readers inside stay: those that wait at the gate come in meanwhile, for one of the
    // readers inside may wait for what they bring about.
    writers_.fetch_sub(1);
    gate_.Leave();
    WaitForNoReadersWithin(hold_ms);
  }
}

void MRSW_Lock::enter_writer() {
  wanting_.fetch_add(1);
  gate_.Enter();
  writers_.fetch_add(1);
  WaitForNoReaders();
}

void MRSW_Lock::leave_writer() {
  writers_.fetch_sub(1);
  wanting_.fetch_sub(1);
  gate_.Leave();
}

namespace {

// The recursive reader locks the calling thread is inside, in the order it entered them.
thread_local const void* t_entered[MRSW_Lock_Recursive_Reader_Entrance::kNestedReaderRoom] = {};
thread_local int t_entered_count = 0;
// Entries made while the table was full: counted in their locks, not listed.
thread_local int t_unlisted = 0;

bool EnteredOnThisThread(const void* lock) {
  for (int i = 0; i < t_entered_count; ++i) {
    if (t_entered[i] == lock) return true;
  }
  return false;
}

// False when the table is full.
bool ListOnThisThread(const void* lock) {
  if (t_entered_count == MRSW_Lock_Recursive_Reader_Entrance::kNestedReaderRoom) return false;
  t_entered[t_entered_count++] = lock;
  return true;
}

// False when `lock` was not listed.
bool UnlistOnThisThread(const void* lock) {
  for (int i = t_entered_count - 1; i >= 0; --i) {
    if (t_entered[i] != lock) continue;
    for (int j = i + 1; j < t_entered_count; ++j) t_entered[j - 1] = t_entered[j];
    --t_entered_count;
    return true;
  }
  return false;
}

}  // namespace

bool MRSW_Lock_Recursive_Reader_Entrance::enter_reader() {
  if (EnteredOnThisThread(this)) {
    LogWithCategory(log_category_,
                    "%s: reader do not enter, because current thread id (0x%x) already in the "
                    "readers list.",
                    "MRSW_Lock_Recursive_Reader_Entrance::enter_reader", os::CurrentThreadId());
    return false;
  }
  NoteLockTaken(rank_);
  lock_.enter_reader();
  // Without room the thread is counted but not listed; its leave then reports it.
  if (!ListOnThisThread(this)) ++t_unlisted;
  return true;
}

void MRSW_Lock_Recursive_Reader_Entrance::leave_reader() {
  const bool listed = UnlistOnThisThread(this);
  // A leave of a thread that never entered takes nobody out; one of an entry made without room
  // takes that entry out.
  if (listed || t_unlisted > 0) {
    if (!listed) --t_unlisted;
    lock_.release_reader();
    NoteLockLeft(rank_);
  }
  if (!listed) {
    LogError(log_category_, "%s: FAILED! Thread ID = 0x%X not found in entered thread ids list!",
             "MRSW_Lock_Recursive_Reader_Entrance::leave_reader", os::CurrentThreadId());
  }
}

void MRSW_Lock_Recursive_Reader_Entrance::enter_writer() {
  NoteLockTaken(rank_);
  writers_wanting_.fetch_add(1);
  writer_wanted_event_.Set();
  lock_.enter_writer_giving_way(kWriterHoldMs);
}

void MRSW_Lock_Recursive_Reader_Entrance::leave_writer() {
  lock_.leave_writer();
  // The last writer resets the event, and sets it again for one that came meanwhile: that
  // writer's own set may have come before this reset.
  if (writers_wanting_.fetch_sub(1) == 1) {
    writer_wanted_event_.Reset();
    if (writers_wanting_.load() > 0) writer_wanted_event_.Set();
  }
  NoteLockLeft(rank_);
}

MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner::~Reader_Owner() {
  if (entered_) {
    lock_->leave_reader();
  } else {
    LogWithCategory(lock_->log_category_,
                    "%s: reader do not leave, because reader was not entered.",
                    "MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner::~Reader_Owner");
  }
}

void OnceCriticalSection::Delete() {
  if (deleted_.exchange(true)) return;
  section_.reset();
}

}  // namespace duplane
