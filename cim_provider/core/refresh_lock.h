#pragma once

// The refresh lock: the provider's one lock, a readers/writer lock over the whole instance
// model made of two atomic counters that waiting threads poll every 100 ms of the current clock.
// Any number of readers hold it together; a writer first closes it to new readers, then waits
// for the readers inside to leave. Not re-entrant: a thread that holds it never asks again. Safe
// from any thread.

#include <cstdint>

#include "platform/cim/framework/atomic.h"

namespace cimple {

// A signed counter changed only by atomic operations, 0 after construction.
class AtomicCounter {
 public:
  AtomicCounter() { Atomic_create(&m_value, 0); }
  AtomicCounter(const AtomicCounter&) = delete;
  AtomicCounter& operator=(const AtomicCounter&) = delete;

  int32_t Get() const { return Atomic_get(&m_value); }
  void Increment() { Atomic_inc(&m_value); }
  void Decrement() { Atomic_dec(&m_value); }
  // True when the new value is 0.
  bool DecrementAndTest() { return Atomic_dec_and_test(&m_value); }
  // Sets `desired` if the counter holds `expected`, as one step; true when it did.
  bool CompareAndSwap(int32_t expected, int32_t desired) {
    return Atomic_compare_and_swap(&m_value, expected, desired);
  }

 private:
  Atomic m_value;
};

class RefreshLock {
 public:
  RefreshLock() = default;
  RefreshLock(const RefreshLock&) = delete;
  RefreshLock& operator=(const RefreshLock&) = delete;

  // Each returns once the lock is held.
  void EnterRead();
  void EnterWrite();
  // A leave without a matching enter changes nothing.
  void LeaveRead();
  void LeaveWrite();

 private:
  AtomicCounter m_readers;
  AtomicCounter m_writers;  // 1 while a writer holds the lock or waits for it
};

class RefreshLockReadGuard {
 public:
  explicit RefreshLockReadGuard(RefreshLock* lock) : m_lock(lock) { m_lock->EnterRead(); }
  ~RefreshLockReadGuard() { m_lock->LeaveRead(); }
  RefreshLockReadGuard(const RefreshLockReadGuard&) = delete;
  RefreshLockReadGuard& operator=(const RefreshLockReadGuard&) = delete;

 private:
  RefreshLock* m_lock;
};

class RefreshLockWriteGuard {
 public:
  explicit RefreshLockWriteGuard(RefreshLock* lock) : m_lock(lock) { m_lock->EnterWrite(); }
  ~RefreshLockWriteGuard() { m_lock->LeaveWrite(); }
  RefreshLockWriteGuard(const RefreshLockWriteGuard&) = delete;
  RefreshLockWriteGuard& operator=(const RefreshLockWriteGuard&) = delete;

 private:
  RefreshLock* m_lock;
};

}  // namespace cimple
