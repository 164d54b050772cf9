/*
 * Answers an enumeration by pairing each storage system in the shared model with one fixed
 * registered profile. The association and both its ends are built afresh on each call and passed
 * to the handler, so the model is only read, under the refresh lock, and nothing is stored back.
 */
#include "cim_provider/classes/providers/LUMIVANE_InteropStorageSystemConformsToProfile_Provider.h"

#include "cim_provider/classes/schema/CIM_ComputerSystem.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"

namespace cimple {

int32_t LUMIVANE_InteropStorageSystemConformsToProfile_Provider::get_instance(
    const LUMIVANE_InteropStorageSystemConformsToProfile* /*model*/,
    LUMIVANE_InteropStorageSystemConformsToProfile*& /*instance*/) {
  TraceEnter(__FILE__, __LINE__, "cimple::LUMIVANE_InteropStorageSystemConformsToProfile_Provider::get_instance");
  RefreshLockReadGuard guard(&GlobalResource().m_RefreshLock);
  return GET_INSTANCE_UNSUPPORTED;
}

int32_t LUMIVANE_InteropStorageSystemConformsToProfile_Provider::enum_instances(
    const LUMIVANE_InteropStorageSystemConformsToProfile* /*model*/,
    Enum_Instances_Handler<LUMIVANE_InteropStorageSystemConformsToProfile>* handler) {
  TraceEnter(__FILE__, __LINE__, "cimple::LUMIVANE_InteropStorageSystemConformsToProfile_Provider::enum_instances");
  Resource& resource = GlobalResource();
  // The systems the model holds, not a fixed name that need not exist.
  RefreshLockReadGuard guard(&resource.m_RefreshLock);
  // The guard lasts until the return, so the handler also runs under the read lock. An empty map
  // delivers nothing and still ends in STATUS_OK.
  for (size_t i = 0; i < resource.m_StorageSystemMap.size(); ++i) {
    const LUMIVANE_StorageSystem* system = resource.m_StorageSystemMap[i];
    auto* conformance = LUMIVANE_InteropStorageSystemConformsToProfile::create(false);
    // Both ends serve as references: they carry just their key properties and a namespace. The
    // namespaces differ, so each end names its own.
    auto* profile = LUMIVANE_RegisteredProfile::create(false);
    profile->InstanceID.set("LUMIVANE:Array:1.4");
    profile->name_space = "interop";
    conformance->ConformantStandard = profile;
    auto* element = LUMIVANE_StorageSystem::create(false);
    element->Name.set(system->Name.value);
    element->CreationClassName.set("LUMIVANE_StorageSystem");
    element->name_space = "root/lumivane";
    // The cast goes through Instance, the common base; the object itself stays a
    // LUMIVANE_StorageSystem.
    conformance->ManagedElement = static_cast<CIM_ComputerSystem*>(static_cast<Instance*>(element));
    handler->handle(conformance);
  }
  TraceExit(__FILE__, __LINE__, "cimple::LUMIVANE_InteropStorageSystemConformsToProfile_Provider::enum_instances");
  return STATUS_OK;
}

}  // namespace cimple
