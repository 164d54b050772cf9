/*
 * Builds the association afresh on every enumeration, linking a reference to the system with a
 * reference to each volume. No link is stored, so the answer follows the volume list as it stands
 * under the model's mutex.
 */
#include "platform/cim/tests/provider/system_volume_provider.h"

#include "platform/cim/framework/provider_proc.h"
#include "platform/cim/tests/provider/test_model.h"

namespace lvtest {

int32_t LVTEST_SystemVolume_Provider::proc(const cimple::Registration* r, int32_t op, void* a0,
                                           void* a1, void* a2, void* a3, void* a4, void* a5,
                                           void* a6, void* a7) {
  return cimple::provider_proc<LVTEST_SystemVolume_Provider>(r, op, a0, a1, a2, a3, a4, a5, a6, a7);
}

int32_t LVTEST_SystemVolume_Provider::enum_instances(
    const Class*, cimple::Enum_Instances_Handler<Class>* handler) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (size_t i = 0; i < m.volumes.size(); ++i) {
    const cimple::LVTEST_Volume* volume = m.volumes[i];
    auto* link = Class::create(false);
    link->GroupComponent = system_reference(m);
    // The reference carries just the four properties that identify the volume. Its sizes and label
    // stay null, so it names the volume without showing its state.
    auto* part = cimple::LVTEST_Volume::create(false);
    part->SystemCreationClassName = volume->SystemCreationClassName;
    part->SystemName = volume->SystemName;
    part->CreationClassName = volume->CreationClassName;
    part->DeviceID = volume->DeviceID;
    link->PartComponent = part;
    handler->handle(link);
  }
  return cimple::STATUS_OK;
}

}  // namespace lvtest
