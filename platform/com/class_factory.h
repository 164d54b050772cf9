#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "platform/com/object.h"

// Class objects for the module's table of classes (module.h). A class object cached by the
// module does not hold the module lock by that reference alone; any further reference a client
// takes does, and so does LockServer(TRUE). Thread-safe.
namespace com {

namespace detail {

template <class Derived>
class FactoryBase : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    const ULONG count = refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count == 2) ThisModule().Lock();
    return count;
  }
  ULONG Release() override {
    const ULONG count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 1) ThisModule().Unlock();
    if (count == 0) delete static_cast<Derived*>(this);
    return count;
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      ThisModule().Lock();
    } else {
      ThisModule().Unlock();
    }
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

}  // namespace detail

// Makes a new instance of T for every request; aggregation as T allows.
template <class T>
class ClassFactory final : public detail::FactoryBase<ClassFactory<T>> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    try {
      return Instance<T>::CreateInstance(outer, iid, object);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

// Makes one instance of T in each apartment on that apartment's first request and hands that
// same instance to every later request from there (the multithreaded apartment and threads that
// have not initialised share one; activation makes a class registered "Apartment" in the host
// apartment for all of them, so they share that one). When a creation
// fails, every later request of that apartment gets the same failure. No aggregation. The
// instances' own lives do not hold the module lock, the references that clients hold do; they
// end with the class object.
template <class T>
class SingletonFactory final : public detail::FactoryBase<SingletonFactory<T>> {
 public:
  ~SingletonFactory() {
    for (auto& [apartment, made] : made_) {
      if (!made.instance) continue;
      ThisModule().Lock();  // given back by the instance's end
      made.instance->Release();
    }
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* instance = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto [entry, first] = made_.try_emplace(ApartmentOfNewObjects());
      Made& made = entry->second;
      if (first) {
        Instance<T>* p = nullptr;
        try {
          made.result = Instance<T>::Create(&p);
        } catch (...) {
          made.result = E_UNEXPECTED;
        }
        if (SUCCEEDED(made.result)) {
          made.result = p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&made.instance));
          if (SUCCEEDED(made.result)) p->HoldModuleWhileShared();
        }
      }
      if (FAILED(made.result)) return made.result;
      instance = made.instance;
    }
    return instance->QueryInterface(iid, object);
  }

 private:
  struct Made {
    HRESULT result = S_OK;
    IUnknown* instance = nullptr;
  };
  std::mutex mutex_;
  std::map<ApartmentRef, Made> made_;  // by apartment (its reference keeps it apart from later ones); guarded by mutex_
};

// The `make_class_object` functions of a ClassEntry.
template <class Factory>
HRESULT MakeFactory(IClassFactory** factory) {
  if (!factory) return E_POINTER;
  try {
    *factory = new Factory();
  } catch (const std::bad_alloc&) {
    *factory = nullptr;
    return E_OUTOFMEMORY;
  }
  (*factory)->AddRef();
  return S_OK;
}
template <class T>
HRESULT MakeClassFactory(IClassFactory** factory) {
  return MakeFactory<ClassFactory<T>>(factory);
}
template <class T>
HRESULT MakeSingletonFactory(IClassFactory** factory) {
  return MakeFactory<SingletonFactory<T>>(factory);
}

}  // namespace com
