/*
 * Answers reads of the one system in the shared model and runs its Gather method. Operations that
 * touch the model hold its mutex throughout and give out clones, so callers do not receive the
 * stored objects themselves. RequestStateChange is refused as unsupported without looking at the
 * model.
 */
#include "platform/cim/tests/provider/system_provider.h"

#include "platform/cim/framework/provider_proc.h"
#include "platform/cim/tests/provider/test_model.h"

namespace lvtest {

int32_t LVTEST_System_Provider::proc(const cimple::Registration* r, int32_t op, void* a0, void* a1,
                                     void* a2, void* a3, void* a4, void* a5, void* a6, void* a7) {
  return cimple::provider_proc<LVTEST_System_Provider>(r, op, a0, a1, a2, a3, a4, a5, a6, a7);
}

int32_t LVTEST_System_Provider::get_instance(const Class* model_keys, Class*& instance) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!cimple::key_eq(model_keys, m.system)) return cimple::GET_INSTANCE_NOT_FOUND;
  instance = cimple::clone(m.system);
  return cimple::STATUS_OK;
}

int32_t LVTEST_System_Provider::enum_instances(const Class*,
                                               cimple::Enum_Instances_Handler<Class>* handler) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // The handler runs with the mutex held, and std::mutex is not recursive, so it must not call
  // back into an operation that locks the model.
  handler->handle(cimple::clone(m.system));
  return cimple::STATUS_OK;
}

int32_t LVTEST_System_Provider::RequestStateChange(const Class*, const cimple::Property<uint16_t>&,
                                                   const cimple::Property<cimple::Datetime>&,
                                                   cimple::Property<uint32_t>&) {
  return cimple::INVOKE_METHOD_UNSUPPORTED;
}

int32_t LVTEST_System_Provider::Gather(const Class*,
                                       const cimple::Property<cimple::Array<cimple::Instance*>>& Volumes,
                                       cimple::Property<cimple::Array<cimple::Instance*>>& Copies,
                                       cimple::Instance*& First, cimple::Property<uint32_t>& return_value) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Set before the loop, so that a request matching no volume answers an empty array and not a
  // null one.
  Copies.null = 0;
  for (cimple::Instance* path : Volumes.value) {
    // With paths to vol-2, vol-9 and vol-1, Copies becomes vol-2, vol-1: the order asked for,
    // without the unknown one.
    const cimple::LVTEST_Volume* volume = m.volumes.lookup(static_cast<cimple::LVTEST_Volume*>(path));
    if (volume) Copies.value.append(cimple::clone(volume));
  }
  // A second clone, so First and Copies share no object.
  if (!Copies.value.empty()) First = cimple::clone(Copies.value[0]);
  return_value.set(0);
  return cimple::STATUS_OK;
}

}  // namespace lvtest
