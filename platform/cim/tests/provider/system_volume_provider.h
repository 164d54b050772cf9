#pragma once

// Serves the association LVTEST_SystemVolume: one instance per volume of the model. It answers
// no association operation itself; the framework derives them from its enumeration.

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/tests/schema/LVTEST_SystemVolume.h"

namespace lvtest {

class LVTEST_SystemVolume_Provider {
 public:
  using Class = cimple::LVTEST_SystemVolume;
  static int32_t proc(const cimple::Registration* r, int32_t op, void* a0, void* a1, void* a2,
                      void* a3, void* a4, void* a5, void* a6, void* a7);

  int32_t enum_instances(const Class* model, cimple::Enum_Instances_Handler<Class>* handler);
};

}  // namespace lvtest
