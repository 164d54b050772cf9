#pragma once

#include "platform/com/apartment.h"
#include "platform/com/unknown.h"

// The class object that activation hands a caller when the class's objects live in another
// apartment than the caller's (runtime.h).
namespace com {

// A class object over `factory` whose CreateInstance runs in `home` (null: the multithreaded
// apartment), where the objects it makes then belong. Refuses aggregation
// (CLASS_E_NOAGGREGATION): an outer object of the caller's apartment cannot hold an inner one of
// another. E_OUTOFMEMORY when it cannot be made.
HRESULT ClassObjectInApartment(ApartmentRef home, IClassFactory* factory, IClassFactory** object);

}  // namespace com
