#pragma once

// The indication provider of LVTEST_VolumeCreated: keeps the subscriber's handler in the model
// and forbids unloading the module while a subscription lasts.

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/tests/schema/LVTEST_VolumeCreated.h"

namespace lvtest {

class LVTEST_VolumeCreated_Provider {
 public:
  using Class = cimple::LVTEST_VolumeCreated;
  static int32_t proc(const cimple::Registration* r, int32_t op, void* a0, void* a1, void* a2,
                      void* a3, void* a4, void* a5, void* a6, void* a7);

  int32_t enable_indications(cimple::Indication_Handler<Class>* handler);
  int32_t disable_indications();
};

}  // namespace lvtest
