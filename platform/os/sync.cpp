/*
 * Implements events, counting semaphores and a reader-writer lock. Events and semaphores change
 * their state under a StateLock and wake waiters before letting go of it, while the reader-writer
 * lock wraps a pthread lock whose error codes become exceptions.
 */
#include "platform/os/sync.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/os/error.h"

namespace os {
namespace {

// A failing call on a lock that was set up correctly means corrupted memory or a caller that
// leaves a lock it does not hold: stop with the reason rather than run on unsynchronised.
void CheckLockCall(int result, const char* call) {
  if (result != 0) throw std::system_error(result, std::generic_category(), call);
}

// The outcome of a call that takes a lock only when it is free at once.
bool CheckTryLockCall(int result, const char* call) {
  // EBUSY is the ordinary answer that someone else holds the lock; other errors still throw.
  if (result == EBUSY) return false;
  CheckLockCall(result, call);
  return true;
}

}  // namespace

Event::Event(EventReset reset, bool initially_set) : reset_(reset), set_(initially_set) {}

void Event::Set() {
  StateLock lock;
  set_ = true;
  WakeWaiters();
}

void Event::Reset() {
  StateLock lock;
  set_ = false;
}

bool Event::IsSet() const {
  StateLock lock;
  return set_;
}

// Takes no StateLock itself, unlike Set and Reset. An auto-reset event is used up here, while a
// manual one stays set until Reset.
void Event::Acquire() {
  if (reset_ == EventReset::kAuto) set_ = false;
}

Semaphore::Semaphore(int32_t initial_count, int32_t maximum_count)
    : maximum_(maximum_count), count_(initial_count) {
  // Establishes 0 <= count <= maximum, which Release relies on.
  if (maximum_count < 1 || initial_count < 0 || initial_count > maximum_count) {
    throw std::invalid_argument("semaphore counts out of range: initial " +
                                std::to_string(initial_count) + ", maximum " +
                                std::to_string(maximum_count));
  }
}

std::optional<int32_t> Semaphore::Release(int32_t count) {
  StateLock lock;
  // Subtracting avoids the overflow that count_ + count could cause. With a maximum of 5 and a
  // count of 3, releasing 3 fails because only 2 fit, and the count stays unchanged.
  if (count < 1 || count > maximum_ - count_) {
    SetThreadError(kErrorInvalidParameter);
    return std::nullopt;
  }
  const int32_t previous = count_;
  count_ += count;
  WakeWaiters();
  return previous;
}

// The value may be out of date as soon as it is returned.
int32_t Semaphore::Count() const {
  StateLock lock;
  return count_;
}

ReaderWriterLock::ReaderWriterLock() {
  pthread_rwlockattr_t attributes;
  CheckLockCall(pthread_rwlockattr_init(&attributes), "pthread_rwlockattr_init");
  // A waiting writer holds back new readers, so a steady flow of readers cannot starve it. In
  // return, a thread that holds the lock shared must not enter it shared again: it could deadlock
  // with a waiting writer.
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  const int result = pthread_rwlock_init(&lock_, &attributes);
  // Destroyed before the result is checked, so a throw does not skip it.
  pthread_rwlockattr_destroy(&attributes);
  CheckLockCall(result, "pthread_rwlock_init");
}

ReaderWriterLock::~ReaderWriterLock() {
  pthread_rwlock_destroy(&lock_);
}

void ReaderWriterLock::EnterShared() {
  CheckLockCall(pthread_rwlock_rdlock(&lock_), "pthread_rwlock_rdlock");
}

bool ReaderWriterLock::TryEnterShared() {
  return CheckTryLockCall(pthread_rwlock_tryrdlock(&lock_), "pthread_rwlock_tryrdlock");
}

void ReaderWriterLock::LeaveShared() {
  CheckLockCall(pthread_rwlock_unlock(&lock_), "pthread_rwlock_unlock");
}

void ReaderWriterLock::EnterExclusive() {
  CheckLockCall(pthread_rwlock_wrlock(&lock_), "pthread_rwlock_wrlock");
}

bool ReaderWriterLock::TryEnterExclusive() {
  return CheckTryLockCall(pthread_rwlock_trywrlock(&lock_), "pthread_rwlock_trywrlock");
}

// The same call as in LeaveShared; pthreads knows which way the lock is held.
void ReaderWriterLock::LeaveExclusive() {
  CheckLockCall(pthread_rwlock_unlock(&lock_), "pthread_rwlock_unlock");
}

}  // namespace os
