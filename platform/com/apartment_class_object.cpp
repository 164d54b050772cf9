/*
 * Puts a class object in front of a factory whose objects must live in another apartment than the
 * caller's. CreateInstance carries the factory's call to `home_` or, when that is null, runs it on
 * the calling thread with new objects assigned to the multithreaded apartment; LockServer goes
 * straight to the factory.
 */
#include "platform/com/apartment_class_object.h"

#include <new>

#include "platform/com/class_factory.h"
#include "platform/com/ptr.h"

namespace com {
namespace {

// Its references are counted as every class object's (class_factory.h); LockServer holds the
// module of the class it creates.
class ClassObjectForApartment final : public detail::FactoryBase<ClassObjectForApartment> {
 public:
  ClassObjectForApartment(ApartmentRef home, IClassFactory* factory) : home_(std::move(home)), factory_(factory) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Captures by reference, which holds because CallInApartment returns only after the call is
    // answered or refused. Exceptions become E_UNEXPECTED here, since one leaving a noexcept
    // function would terminate the process.
    auto create = [&]() noexcept -> HRESULT {
      try {
        return factory_->CreateInstance(nullptr, iid, object);
      } catch (...) {
        return E_UNEXPECTED;
      }
    };
    if (home_) return CallInApartment(*home_, create, ErrorInfoPassing::kToCaller);
    // Without this the objects would belong to the caller's own apartment.
    NewObjectsIn multithreaded(nullptr);
    return create();
  }
  HRESULT LockServer(BOOL lock) override { return factory_->LockServer(lock); }

 private:
  const ApartmentRef home_;
  const Ptr<IClassFactory> factory_;
};

}  // namespace

HRESULT ClassObjectInApartment(ApartmentRef home, IClassFactory* factory, IClassFactory** object) {
  *object = nullptr;
  try {
    *object = new ClassObjectForApartment(std::move(home), factory);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  (*object)->AddRef();
  return S_OK;
}

}  // namespace com
