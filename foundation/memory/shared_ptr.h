#pragma once

#include <atomic>
#include <cstdint>

// A reference-counted holder of one object allocated with new. Every copy of one family shares a
// separately allocated count; the object is deleted when the last copy lets go of it, by the
// deletion made where the object was handed over (Reset), so code that sees only a declaration
// of T may hold, copy and release a SharedPtr<T> and the object still goes with its destructor.
//
// The count is changed atomically, so copies of one family may be made, assigned and released on
// different threads at once. One SharedPtr object itself is not to be written by one thread while
// another reads it; TreadSafeSharedPtr serves a slot that several threads touch.
//
// A raw pointer is handed to one family only, once (constructor or Reset).
template <class T>
class SharedPtr {
 public:
  SharedPtr() = default;
  explicit SharedPtr(T* object) { Reset(object); }
  SharedPtr(const SharedPtr& other) { *this = other; }
  ~SharedPtr() { Release(); }

  // Shares the other pointer's object. Nothing changes when both already hold the same object
  // (or are both empty).
  SharedPtr& operator=(const SharedPtr& other) {
    if (other.object_ == object_) return *this;
    Release();
    count_ = other.count_;
    object_ = other.object_;
    if (count_ != nullptr) count_->references.fetch_add(1, std::memory_order_relaxed);
    return *this;
  }

  // Lets go of the current object and takes ownership of `object` with a new count of 1; a null
  // `object` leaves the pointer empty. Resetting to the object already held changes nothing.
  // When the count cannot be allocated, `object` is deleted, the pointer is left empty and the
  // allocation failure propagates.
  void Reset(T* object) {
    if (object_ != nullptr && object == object_) return;
    Release();
    if (object == nullptr) return;
    try {
      count_ = new Count([](T* held) { delete held; });
    } catch (...) {
      delete object;
      throw;
    }
    object_ = object;
  }

  // Lets go of the object (deleting it when this was the last holder); the pointer is then empty.
  void Release() {
    if (count_ == nullptr) return;
    Count* count = count_;
    T* object = object_;
    count_ = nullptr;
    object_ = nullptr;
    if (count->references.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
      void (*const destroy)(T*) = count->destroy;
      delete count;
      destroy(object);
    }
  }

  // The held object, or null when the pointer is empty.
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

 private:
  // A family's count of holders and the deletion of its object.
  struct Count {
    explicit Count(void (*destroy_object)(T*)) : destroy(destroy_object) {}
    std::atomic<int32_t> references{1};
    void (*destroy)(T*);
  };

  Count* count_ = nullptr;
  T* object_ = nullptr;
};
