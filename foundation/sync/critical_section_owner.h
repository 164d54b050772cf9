#pragma once

#include "foundation/sync/critical_section.h"

// Holds a lock for its own lifetime: takes it on construction and releases it on destruction,
// with no way to release it earlier. A null lock makes the guard do nothing. A guard belongs to
// the thread that made it; the lock must outlive it.
class CCriticalSectionOwner {
 public:
  explicit CCriticalSectionOwner(CriticalSection* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  CCriticalSectionOwner(const CCriticalSectionOwner&) = delete;
  CCriticalSectionOwner& operator=(const CCriticalSectionOwner&) = delete;
  virtual ~CCriticalSectionOwner() {
    if (lock_ != nullptr) lock_->Unlock();
  }

 private:
  CriticalSection* lock_;
};
