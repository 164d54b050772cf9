#pragma once

// The provider of a class whose instances the model keeps in one map of the resource: get and
// enumerate read the map under the refresh lock's read side, held until the result is handed
// over. Stateless; the CIM server calls it from any thread.

#include "cim_provider/classes/providers/provider_trace.h"
#include "cim_provider/core/resource.h"
#include "platform/cim/framework/handlers.h"

namespace cimple {

// `Map` is the resource's member that holds the instances (an Instance_Map of T or one derived
// from it).
template <class T, auto Map>
struct Map_Provider {
  using Class = T;

  // A copy of the instance whose keys equal the model's; the map's not-found status otherwise.
  int32_t get_instance(const T* model, T*& instance) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "get_instance");
    Resource& resource = GlobalResource();
    RefreshLockReadGuard guard(&resource.m_RefreshLock);
    return (resource.*Map).get_instance(model, instance);
  }

  // A copy of each instance, in map order.
  int32_t enum_instances(const T* model, Enum_Instances_Handler<T>* handler) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "enum_instances");
    Resource& resource = GlobalResource();
    RefreshLockReadGuard guard(&resource.m_RefreshLock);
    return (resource.*Map).enum_instances(model, handler);
  }
};

}  // namespace cimple
