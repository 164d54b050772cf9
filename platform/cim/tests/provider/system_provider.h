#pragma once

// Serves LVTEST_System: the model's one system. Stateless; any thread.

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/tests/schema/LVTEST_System.h"

namespace lvtest {

class LVTEST_System_Provider {
 public:
  using Class = cimple::LVTEST_System;
  static int32_t proc(const cimple::Registration* r, int32_t op, void* a0, void* a1, void* a2,
                      void* a3, void* a4, void* a5, void* a6, void* a7);

  int32_t get_instance(const Class* model, Class*& instance);
  int32_t enum_instances(const Class* model, cimple::Enum_Instances_Handler<Class>* handler);
  int32_t RequestStateChange(const Class* self, const cimple::Property<uint16_t>& RequestedState,
                             const cimple::Property<cimple::Datetime>& TimeoutPeriod,
                             cimple::Property<uint32_t>& return_value);
  // Copies of the model's volumes that Volumes names (those it does not know are left out),
  // and a copy of the first; return value 0.
  int32_t Gather(const Class* self, const cimple::Property<cimple::Array<cimple::Instance*>>& Volumes,
                 cimple::Property<cimple::Array<cimple::Instance*>>& Copies, cimple::Instance*& First,
                 cimple::Property<uint32_t>& return_value);
};

}  // namespace lvtest
