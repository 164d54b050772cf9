#pragma once

// Serves LVTEST_Volume from the model: enumeration, create, modify and delete, and the Resize
// method. get_instance is left to the framework (answered from the enumeration). Stateless;
// any thread.

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"

namespace lvtest {

class LVTEST_Volume_Provider {
 public:
  using Class = cimple::LVTEST_Volume;
  static int32_t proc(const cimple::Registration* r, int32_t op, void* a0, void* a1, void* a2,
                      void* a3, void* a4, void* a5, void* a6, void* a7);

  int32_t get_instance(const Class* model, Class*& instance);
  int32_t enum_instances(const Class* model, cimple::Enum_Instances_Handler<Class>* handler);
  int32_t create_instance(Class* instance);
  int32_t delete_instance(const Class* instance);
  int32_t modify_instance(const Class* model, const Class* instance);

  int32_t RequestStateChange(const Class* self, const cimple::Property<uint16_t>& RequestedState,
                             const cimple::Property<cimple::Datetime>& TimeoutPeriod,
                             cimple::Property<uint32_t>& return_value);
  // Grows the volume to NewSize blocks: 0 with the grown volume in Resized and the growth in
  // BlocksAdded; a method failure (130) with return value 1 when NewSize is smaller, 2 when
  // the volume does not exist, 3 when Host is not the model's system. Note comes back with
  // " (resized)" appended. A Note of "hold" first waits on the FIFO that LVTEST_HOLD_FIFO
  // names, if set, for tests of a request that is running when the server stops.
  int32_t Resize(const Class* self, const cimple::Property<uint64_t>& NewSize,
                 const cimple::Property<cimple::Array<cimple::String>>& Reasons,
                 const cimple::LVTEST_System* Host, cimple::LVTEST_Volume*& Resized,
                 cimple::Property<uint64_t>& BlocksAdded, cimple::Property<cimple::String>& Note,
                 cimple::Property<uint32_t>& return_value);
};

}  // namespace lvtest
