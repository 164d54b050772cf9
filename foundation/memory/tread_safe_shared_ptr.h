#pragma once

#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "foundation/sync/critical_section_owner.h"

// A SharedPtr slot that several threads may read, copy, assign and reset at once (for example a
// task slot that a timer thread and the user-interface thread both touch). Every operation on one
// slot runs under the slot's own lock, and a copy taken from a slot is read under that slot's
// lock, so a reader's copy keeps the object alive after another thread resets the slot.
// Each copy has its own lock; the object and its count are shared as with SharedPtr.
template <class T>
class TreadSafeSharedPtr {
 public:
  TreadSafeSharedPtr() = default;
  explicit TreadSafeSharedPtr(T* object) { Reset(object); }
  TreadSafeSharedPtr(const TreadSafeSharedPtr& other) : pointer_(other.Copy()) {}
  ~TreadSafeSharedPtr() { Release(); }

  // Shares the other slot's object; nothing changes when both hold the same object.
  TreadSafeSharedPtr& operator=(const TreadSafeSharedPtr& other) {
    if (&other == this) return *this;
    // The other slot's lock is released before this one is taken, so two threads assigning two
    // slots to each other cannot deadlock.
    const SharedPtr<T> taken = other.Copy();
    CCriticalSectionOwner guard(&lock_);
    pointer_ = taken;
    return *this;
  }

  // The same as Reset(object).
  TreadSafeSharedPtr& operator=(T* object) {
    Reset(object);
    return *this;
  }

  // As SharedPtr::Reset, under the slot's lock.
  void Reset(T* object) {
    CCriticalSectionOwner guard(&lock_);
    pointer_.Reset(object);
  }

  // As SharedPtr::Release, under the slot's lock.
  void Release() {
    CCriticalSectionOwner guard(&lock_);
    pointer_.Release();
  }

  // The held object, or null. The object stays alive only while some copy holds it.
  T* Get() const {
    CCriticalSectionOwner guard(&lock_);
    return pointer_.Get();
  }

  // A shared copy of the slot's current object, taken under the slot's lock.
  SharedPtr<T> Copy() const {
    CCriticalSectionOwner guard(&lock_);
    return pointer_;
  }

 private:
  SharedPtr<T> pointer_;
  mutable CriticalSection lock_;
};
