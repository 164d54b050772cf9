#pragma once

// The interop namespace's conformance of the storage systems to the Array 1.4 profile, made at
// each enumeration from the model's storage systems (one instance per system). Stateless; any
// thread.

#include "cim_provider/classes/schema/LUMIVANE_InteropStorageSystemConformsToProfile.h"
#include "platform/cim/framework/handlers.h"

namespace cimple {

struct LUMIVANE_InteropStorageSystemConformsToProfile_Provider {
  using Class = LUMIVANE_InteropStorageSystemConformsToProfile;

  // Unsupported: the framework answers from the enumeration.
  int32_t get_instance(const LUMIVANE_InteropStorageSystemConformsToProfile* model,
                       LUMIVANE_InteropStorageSystemConformsToProfile*& instance);
  int32_t enum_instances(const LUMIVANE_InteropStorageSystemConformsToProfile* model,
                         Enum_Instances_Handler<LUMIVANE_InteropStorageSystemConformsToProfile>* handler);
};

}  // namespace cimple
