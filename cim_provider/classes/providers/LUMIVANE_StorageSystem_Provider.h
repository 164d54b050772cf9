#pragma once

// The provider of the storage systems: served from the model like the other classes, and its
// load asks the resource to start the refresh thread (which the resource has normally started
// already). Its methods are not supported. Stateless; any thread.

#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystem.h"
#include "platform/cim/framework/handlers.h"

namespace cimple {

struct LUMIVANE_StorageSystem_Provider {
  using Class = LUMIVANE_StorageSystem;

  int32_t load();
  int32_t get_instance(const LUMIVANE_StorageSystem* model, LUMIVANE_StorageSystem*& instance);
  int32_t enum_instances(const LUMIVANE_StorageSystem* model, Enum_Instances_Handler<LUMIVANE_StorageSystem>* handler);
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageSystem, RequestStateChange)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_StorageSystem, SetPowerState)
};

}  // namespace cimple
