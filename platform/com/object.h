#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "platform/com/apartment.h"
#include "platform/com/module.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

// The object framework: an implementation class derives from ObjectRoot and from the
// interfaces it implements, lists them in `using Interfaces = com::InterfaceList<...>`, and
// implements their members; Instance<T> supplies IUnknown. Objects are made only through
// Instance<T> (or a class factory, class_factory.h), start with reference count 0 and hold the
// module lock of their binary while they live.
//
// Optional hooks of T: `HRESULT FinalConstruct()` runs after construction (a failure destroys
// the object and is the creation's result), `void FinalRelease()` runs before destruction (also
// after a failed FinalConstruct), and `static constexpr bool kAggregatable = false` refuses
// aggregation. The reference count is atomic; everything else is T's own business.
//
// An object belongs to the apartment it was made in (apartment.h): a call of its guarded
// interfaces (the generated ones) from outside that apartment runs on the apartment's thread,
// and so does its end when another thread lets go of it last; its reference count and
// QueryInterface answer on any thread.
//
// The members of T's generated interfaces run inside their exception guards (guard.h), so T
// declares them public; T may declare `HRESULT ReportException(std::string_view)` to report an
// escaped exception its own way.
namespace com {

template <class... Interfaces>
struct InterfaceList {};

namespace detail {

template <class I>
concept HasBase = requires { typename I::Base; };

// True when interface I, or one of its bases, has `iid`.
template <class I>
constexpr bool Answers(REFIID iid) {
  if (iid == I::kIid) return true;
  if constexpr (HasBase<I>) {
    return Answers<typename I::Base>(iid);
  } else {
    return false;
  }
}

template <class T, class... I>
void* FindInterface(T* self, REFIID iid, InterfaceList<I...>) {
  void* found = nullptr;
  ((found == nullptr && Answers<I>(iid) ? (found = static_cast<I*>(self), true) : false), ...);
  return found;
}

template <class T, class First, class... Rest>
IUnknown* Identity(T* self, InterfaceList<First, Rest...>) {
  return static_cast<First*>(self);
}

struct GuardProbe {};
template <class I>
concept HasGuard = requires { typename I::template Guard<GuardProbe>; };

template <class I, class Inner, bool = HasGuard<I>>
struct GuardOf {
  using type = Inner;
};
template <class I, class Inner>
struct GuardOf<I, Inner, true> {
  using type = typename I::template Guard<Inner>;
};

// T with the exception guard of each of its interfaces that has one (the generated interfaces
// do) layered above it.
template <class T, class List>
struct Guarded;
template <class T>
struct Guarded<T, InterfaceList<>> {
  using type = T;
};
template <class T, class First, class... Rest>
struct Guarded<T, InterfaceList<First, Rest...>> {
  using Inner = typename Guarded<T, InterfaceList<Rest...>>::type;
  using type = typename GuardOf<First, Inner>::type;
};

}  // namespace detail

class ObjectRoot {
 public:
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
  static constexpr bool kAggregatable = true;

  // The apartment whose thread must run a call from the calling thread: the object's own when it
  // lives in a single-threaded apartment of another thread; null when the caller may call it
  // directly.
  Apartment* ApartmentToCarryInto() const {
    return apartment_ && !apartment_->IsCurrent() ? apartment_.get() : nullptr;
  }

 protected:
  ObjectRoot() = default;
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;

  // The outer object when this one is part of an aggregate, else null.
  IUnknown* outer_unknown() const { return outer_; }

 private:
  template <class T>
  friend class Instance;

  IUnknown* outer_ = nullptr;
  const ApartmentRef apartment_ = ApartmentOfNewObjects();  // null: any thread
  std::atomic<ULONG> refs_{0};
  bool shared_hold_ = false;  // see Instance::HoldModuleWhileShared
};

template <class T>
class Instance final : public detail::Guarded<T, typename T::Interfaces>::type {
 public:
  // Makes an object, not aggregated, with reference count 0; `*object` is null on failure.
  static HRESULT Create(Instance** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Make(nullptr, object);
  }

  // The class factory's CreateInstance: makes an object (part of `outer` when given) and
  // queries it for `iid`; the object ends when that query fails.
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && (!T::kAggregatable || !(iid == IID_IUnknown))) return CLASS_E_NOAGGREGATION;
    Instance* p = nullptr;
    const HRESULT hr = Make(outer, &p);
    if (FAILED(hr)) return hr;
    p->InnerAddRef();
    const HRESULT query = outer ? (*object = &p->inner_, p->InnerAddRef(), S_OK)
                                : p->InnerQueryInterface(iid, object);
    p->InnerRelease();
    return query;
  }

  // For the instance that a singleton class object keeps, holding its one reference: from now on
  // the module is held while anyone else holds a reference (so that it is not unloaded under a
  // client), not for the instance's whole life.
  void HoldModuleWhileShared() {
    this->shared_hold_ = true;
    ThisModule().Unlock();
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (IUnknown* outer = this->outer_) return outer->QueryInterface(iid, object);
    return InnerQueryInterface(iid, object);
  }
  ULONG AddRef() override {
    if (IUnknown* outer = this->outer_) return outer->AddRef();
    return InnerAddRef();
  }
  ULONG Release() override {
    if (IUnknown* outer = this->outer_) return outer->Release();
    return InnerRelease();
  }

 private:
  // The non-delegating IUnknown of an aggregated object, which its outer object holds.
  struct Inner final : IUnknown {
    Instance* self;
    explicit Inner(Instance* s) : self(s) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return self->InnerQueryInterface(iid, object); }
    ULONG AddRef() override { return self->InnerAddRef(); }
    ULONG Release() override { return self->InnerRelease(); }
  };

  Instance() : inner_(this) { ThisModule().Lock(); }
  ~Instance() {
    T::FinalRelease();
    ThisModule().Unlock();
  }

  static HRESULT Make(IUnknown* outer, Instance** object) {
    Instance* p = nullptr;
    try {
      p = new Instance();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
    p->outer_ = outer;
    // Held while FinalConstruct runs, so that it may hand itself around without ending.
    p->refs_.fetch_add(1, std::memory_order_relaxed);
    HRESULT hr;
    try {
      hr = p->T::FinalConstruct();
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    } catch (...) {
      hr = E_FAIL;
    }
    p->refs_.fetch_sub(1, std::memory_order_relaxed);
    if (FAILED(hr)) {
      delete p;
      return hr;
    }
    *object = p;
    return S_OK;
  }

  HRESULT InnerQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    void* found = nullptr;
    if (iid == IID_IUnknown) {
      found = this->outer_ ? static_cast<IUnknown*>(&inner_) : detail::Identity(static_cast<T*>(this), typename T::Interfaces{});
    } else {
      found = detail::FindInterface(static_cast<T*>(this), iid, typename T::Interfaces{});
    }
    *object = found;
    if (!found) return E_NOINTERFACE;
    InnerAddRef();
    return S_OK;
  }
  ULONG InnerAddRef() {
    const ULONG count = this->refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (this->shared_hold_ && count == 2) ThisModule().Lock();
    return count;
  }
  ULONG InnerRelease() {
    const ULONG left = this->refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (this->shared_hold_ && left == 1) ThisModule().Unlock();
    if (left == 0) Destroy();
    return left;
  }

  // An object whose calls run in its apartment ends there too, so that its end never overlaps a
  // call of another of that apartment's objects.
  void Destroy() {
    if constexpr (kGuarded) {
      if (Apartment* home = this->ApartmentToCarryInto()) {
        auto destroy = [this]() noexcept -> HRESULT {
          delete this;
          return S_OK;
        };
        if (CallInApartment(*home, destroy, ErrorInfoPassing::kCallersStays) == S_OK) return;
      }
    }
    delete this;  // here, or the apartment has ended
  }

  static constexpr bool kGuarded =
      !std::is_same_v<typename detail::Guarded<T, typename T::Interfaces>::type, T>;

  Inner inner_;
};

}  // namespace com
