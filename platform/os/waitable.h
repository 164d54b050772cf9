#pragma once

// Objects a thread can wait on (events, semaphores, threads) and the waits themselves: on one
// object, or on up to 64 at once for any or for all of them, with a time-out on the current
// clock (platform/os/clock.h).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/os/clock.h"

namespace os {

// Results of a wait. Object i of a wait satisfied it: kWaitObject0 + i. kWaitAbandoned0 + i is
// the number for an abandoned owned mutex; no object of this layer is abandoned, so waits do
// not return it.
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitAbandoned0 = 0x80;
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

// The most objects one wait takes.
inline constexpr std::size_t kMaxWaitObjects = 64;

struct WaitLink;

// Base of every object a thread can wait on. The state that decides whether an object is
// signalled is guarded by one process-wide lock, the one every wait holds while it tests and
// takes its objects; that is what lets a wait for all take all its objects at once.
// An object must not be destroyed while a thread waits on it.
class Waitable {
 public:
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

 protected:
  Waitable() = default;
  ~Waitable() = default;

  // Holds the process-wide lock of the waitable state for its scope. Not recursive; IsSignalled
  // and Acquire are called with it held and must not take it again.
  class StateLock {
   public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
  };

  // With a StateLock held: wakes the threads waiting on this object so that they test it again.
  // Call it after any change that may make the object signalled.
  void WakeWaiters();

  // With the StateLock held: whether a wait on this object would be satisfied now.
  virtual bool IsSignalled() const = 0;

  // With the StateLock held, on a signalled object: what satisfying a wait takes from it (an
  // auto-reset event resets, a semaphore counts down). Nothing by default.
  virtual void Acquire() {}

 private:
  friend struct WaitAccess;
  WaitLink* waits_ = nullptr;  // the waits blocked on this object, guarded by the state lock
};

enum class WaitMode {
  kAny,  // satisfied by the first signalled object, the lowest index winning
  kAll,  // satisfied when all objects are signalled; all are then taken at once
};

// Waits until `object` is signalled or `timeout_ms` of the current clock have passed
// (kInfinite: no limit; 0: test and return). Returns kWaitObject0 or kWaitTimeout.
uint32_t WaitForOne(Waitable& object, uint32_t timeout_ms);

// The same with the end given as a point of the current clock's monotonic count: a deadline
// worked out before the call keeps even when the clock moves before the wait begins (a
// reading taken, then a relative time-out from it, would wait that much longer).
uint32_t WaitForOneUntil(Waitable& object, uint64_t deadline_ms);

// Waits on 1 to kMaxWaitObjects objects. kAny returns kWaitObject0 + the index of the signalled
// object (the lowest when several are), having taken only that one; kAll returns kWaitObject0
// once every object is signalled at the same moment, having taken them all. kWaitTimeout when
// `timeout_ms` of the current clock pass first. kWaitFailed, without waiting, when the list is
// empty or longer than kMaxWaitObjects, holds a null entry, or (for kAll) names an object twice;
// the thread's error (ThreadError(), platform/os/error.h) is then kErrorInvalidParameter.
uint32_t WaitForMany(std::span<Waitable* const> objects, WaitMode mode, uint32_t timeout_ms);
uint32_t WaitForMany(std::initializer_list<Waitable*> objects, WaitMode mode,
                     uint32_t timeout_ms);

}  // namespace os
