#pragma once

#include <utility>

#include "platform/com/unknown.h"

namespace com {

// Holds one reference to a COM interface and releases it when it ends. Not thread-safe itself;
// the object it refers to decides that. Moving passes the reference on; copying adds one.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  // Takes a new reference to `p` (AddRef).
  explicit Ptr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  Ptr(const Ptr& other) : Ptr(other.p_) {}
  Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ptr& operator=(Ptr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ptr() { Reset(); }

  // Adopts a reference the caller already owns (no AddRef).
  static Ptr Adopt(T* p) {
    Ptr result;
    result.p_ = p;
    return result;
  }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }
  // Releases what is held and gives the address for an out-parameter.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Queries the held object for interface U; an empty pointer when it has none.
  template <class U>
  Ptr<U> As() const {
    Ptr<U> result;
    if (p_) p_->QueryInterface(U::kIid, result.OutVoid());
    return result;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace com
