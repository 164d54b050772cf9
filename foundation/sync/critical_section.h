#pragma once

#include <mutex>

// A recursive lock: the thread that holds it may take it again, and must release it as often as
// it took it. Any thread may use it; it is neither copyable nor movable.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  virtual ~CriticalSection() = default;

  // Waits until the calling thread holds the lock.
  void Lock() { mutex_.lock(); }
  // Takes the lock when no other thread holds it; returns false without waiting otherwise.
  bool TryLock() { return mutex_.try_lock(); }
  // Releases one hold of the calling thread, which must hold the lock.
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};
