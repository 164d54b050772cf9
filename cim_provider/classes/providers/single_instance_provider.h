#pragma once

// The provider of a class of which the model keeps one instance outside the maps: every get
// answers that instance whatever keys it asks for, every enumeration hands over that one. Before
// the instance exists (a configuration that could not be initialised) get answers not found and
// the enumeration is empty. Stateless; any thread.

#include "cim_provider/classes/providers/provider_trace.h"
#include "cim_provider/core/resource.h"
#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/status.h"

namespace cimple {

// Whether get_instance writes its entry line and takes the read lock (kLogged) or neither
// (kQuiet, for an instance that is made once and never changes).
enum class Get_Trace { kLogged, kQuiet };

template <class T, Single_Instance<T> Resource::*Record, Get_Trace kGetTrace>
struct Single_Instance_Provider {
  using Class = T;

  int32_t get_instance(const T* /*model*/, T*& instance) {
    Resource& resource = GlobalResource();
    if constexpr (kGetTrace == Get_Trace::kQuiet) {
      instance = clone((resource.*Record).get());
    } else {
      ProviderTraceEnter(&T::static_meta_class, __LINE__, "get_instance");
      RefreshLockReadGuard guard(&resource.m_RefreshLock);
      instance = clone((resource.*Record).get());
    }
    return instance ? STATUS_OK : GET_INSTANCE_NOT_FOUND;
  }

  int32_t enum_instances(const T* /*model*/, Enum_Instances_Handler<T>* handler) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "enum_instances");
    Resource& resource = GlobalResource();
    RefreshLockReadGuard guard(&resource.m_RefreshLock);
    if (const T* record = (resource.*Record).get()) handler->handle(clone(record));
    return STATUS_OK;
  }
};

}  // namespace cimple
