#pragma once

// Synchronisation objects: events and semaphores (waitable, see platform/os/waitable.h for the
// waits and their results), a recursive mutex and a reader/writer lock.

#include <pthread.h>

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/os/waitable.h"

namespace os {

enum class EventReset {
  kAuto,    // a satisfied wait resets the event, so one Set releases one waiter
  kManual,  // the event stays set until Reset, releasing every waiter meanwhile
};

// An event: set or not set. Any thread may set, reset and wait on it.
class Event final : public Waitable {
 public:
  Event(EventReset reset, bool initially_set);

  void Set();
  void Reset();

  // Whether the event is set at this moment (it may change at once).
  bool IsSet() const;

 private:
  bool IsSignalled() const override { return set_; }
  void Acquire() override;

  const EventReset reset_;
  bool set_;  // guarded by the state lock
};

// A counting semaphore between 0 and its maximum; a satisfied wait takes one count. Any thread
// may release and wait on it.
class Semaphore final : public Waitable {
 public:
  // Throws std::invalid_argument, naming the values, unless 0 <= initial <= maximum and
  // maximum >= 1.
  Semaphore(int32_t initial_count, int32_t maximum_count);

  // Adds `count` and returns the count before; refuses (nullopt, count unchanged, the thread's
  // error kErrorInvalidParameter) a `count` below 1 or one that would take the count above the
  // maximum.
  std::optional<int32_t> Release(int32_t count = 1);

  // The count at this moment.
  int32_t Count() const;
  int32_t Maximum() const { return maximum_; }

 private:
  bool IsSignalled() const override { return count_ > 0; }
  void Acquire() override { --count_; }

  const int32_t maximum_;
  int32_t count_;  // guarded by the state lock
};

// A mutex that the thread holding it may enter again; it is free once left as often as entered.
// Only the thread that entered may leave. Usable with std::lock_guard and std::unique_lock.
class RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Enter() { mutex_.lock(); }
  // Enters without blocking; false when another thread holds the mutex.
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

// A reader/writer lock: any number of threads share it, or one thread holds it exclusively.
// Not recursive in either mode. A waiting writer keeps new readers out, so writers are not
// starved. Usable with std::unique_lock and std::shared_lock.
class ReaderWriterLock {
 public:
  ReaderWriterLock();
  ~ReaderWriterLock();
  ReaderWriterLock(const ReaderWriterLock&) = delete;
  ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

  void EnterShared();
  // false, without blocking, when the lock cannot be shared at once (a writer holds it or waits).
  bool TryEnterShared();
  void LeaveShared();

  void EnterExclusive();
  // false, without blocking, when any thread holds the lock.
  bool TryEnterExclusive();
  void LeaveExclusive();

  void lock_shared() { EnterShared(); }
  bool try_lock_shared() { return TryEnterShared(); }
  void unlock_shared() { LeaveShared(); }
  void lock() { EnterExclusive(); }
  bool try_lock() { return TryEnterExclusive(); }
  void unlock() { LeaveExclusive(); }

 private:
  pthread_rwlock_t lock_;
};

}  // namespace os
