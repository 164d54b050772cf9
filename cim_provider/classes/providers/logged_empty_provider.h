#pragma once

// The provider of a class that never has instances but whose requests are logged and wait for a
// refresh pass like those of the model's classes. Stateless; any thread.

#include "cim_provider/classes/providers/provider_trace.h"
#include "cim_provider/core/resource.h"
#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/status.h"

namespace cimple {

template <class T>
struct Logged_Empty_Provider {
  using Class = T;

  // Unsupported, so the framework answers from the (empty) enumeration.
  int32_t get_instance(const T* /*model*/, T*& /*instance*/) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "get_instance");
    RefreshLockReadGuard guard(&GlobalResource().m_RefreshLock);
    return GET_INSTANCE_UNSUPPORTED;
  }

  int32_t enum_instances(const T* /*model*/, Enum_Instances_Handler<T>* /*handler*/) {
    ProviderTraceEnter(&T::static_meta_class, __LINE__, "enum_instances");
    RefreshLockReadGuard guard(&GlobalResource().m_RefreshLock);
    return STATUS_OK;
  }
};

}  // namespace cimple
