#pragma once

#include <atomic>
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

// Makes one instance of T on its first request and hands that same instance to every later
// one; when the first creation fails, every later request gets the same failure. No
// aggregation. The instance's own life does not hold the module lock, the references that
// clients hold do; it ends with the class object.
template <class T>
class SingletonFactory final : public detail::FactoryBase<SingletonFactory<T>> {
 public:
  ~SingletonFactory() {
    if (instance_) {
      ThisModule().Lock();  // given back by the instance's end
      instance_->Release();
    }
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!created_) {
        created_ = true;
        Instance<T>* p = nullptr;
        try {
          result_ = Instance<T>::Create(&p);
        } catch (...) {
          result_ = E_UNEXPECTED;
        }
        if (SUCCEEDED(result_)) {
          result_ = p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&instance_));
          if (SUCCEEDED(result_)) p->HoldModuleWhileShared();
        }
      }
    }
    if (FAILED(result_)) return result_;
    return instance_->QueryInterface(iid, object);
  }

 private:
  std::mutex mutex_;
  bool created_ = false;
  HRESULT result_ = S_OK;
  IUnknown* instance_ = nullptr;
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
