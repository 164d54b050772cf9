/*
 * Creates and deletes the hardware IDs of initiators in the shared resource model and reports each
 * outcome through a CIM return value. Both methods follow one path: write the entry line, take the
 * write side of the refresh lock, trace the arguments, check them, call the resource, and leave
 * through a local finish step. The service instance contributes only its system name. A caller has
 * to read the return value, since the status is OK on failure too.
 */
#include "cim_provider/classes/providers/LUMIVANE_StorageHardwareIDManagementService_Provider.h"

#include <string>

#include "cim_provider/classes/method_return_value.h"
#include "cim_provider/classes/schema/CIM_StorageClientSettingData.h"
#include "cim_provider/classes/schema/CIM_StorageHardwareID.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageClientSettingData.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

const Meta_Class* HardwareIDServiceClass() { return &LUMIVANE_StorageHardwareIDManagementService::static_meta_class; }

// A null service yields an empty system name instead of a null dereference.
std::string SystemOf(const LUMIVANE_StorageHardwareIDManagementService* self) {
  return self == nullptr ? "" : self->SystemName.value.str();
}

void TraceText(const char* name, const Property<String>& text) {
  LogLine(3, kFacilityProvider, "%s = '%s'", name, text.null ? "NULL" : text.value.c_str());
}

// The null flag is tested first, so an unset number is logged as NULL and not as whatever its
// value field holds.
void TraceNumber(const char* name, const Property<uint16_t>& number) {
  if (number.null) {
    LogLine(3, kFacilityProvider, "%s = NULL", name);
  } else {
    LogLine(3, kFacilityProvider, "%s = %u", name, static_cast<unsigned>(number.value));
  }
}

}  // namespace

int32_t LUMIVANE_StorageHardwareIDManagementService_Provider::CreateStorageHardwareID(
    const LUMIVANE_StorageHardwareIDManagementService* self, const Property<String>& ElementName,
    const Property<String>& StorageID, const Property<uint16_t>& IDType, const Property<String>& /*OtherIDType*/,
    const CIM_StorageClientSettingData* Setting, CIM_StorageHardwareID*& HardwareID, Property<uint32_t>& return_value) {
  // Written before the lock is requested, so a call that waits for the lock already shows in the
  // log.
  ProviderTraceEnter(HardwareIDServiceClass(), __LINE__, "CreateStorageHardwareID");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  // Each return below goes through here, so no path can leave the return value unset or skip the
  // exit line. The line number in that exit line is the one inside this lambda, whichever path was
  // taken.
  const auto finish = [&](uint32_t value) {
    return_value.set(value);
    ProviderTraceExit(HardwareIDServiceClass(), __LINE__, "CreateStorageHardwareID");
    return STATUS_OK;
  };
  TraceText("ElementName", ElementName);
  TraceText("StorageID", StorageID);
  TraceNumber("IDType", IDType);
  // The null test must stay first, because the class test reads through the pointer. The class
  // test in turn is what justifies the static downcast in the lookup below.
  if (Setting == nullptr ||
      !is_subclass(&LUMIVANE_StorageClientSettingData::static_meta_class, Setting->meta_class)) {
    LogLine(0, kFacilityProvider,
            "Failed to cast LUMIVANE_StorageClientSettingData instance from supplied Setting parameter");
    return finish(kReturnInvalidParameter);
  }
  // The hardware ID is tied to the model's own setting: a reference to none would leave its
  // association pointing nowhere.
  const LUMIVANE_StorageClientSettingData* setting =
      resource.m_StorageClientSettingDataMap.lookup(static_cast<const LUMIVANE_StorageClientSettingData*>(
          static_cast<const Instance*>(Setting)));
  // From here on the setting is the map's own instance and not the caller's, so it is used only
  // while the write lock is held.
  if (setting == nullptr) {
    LogLine(0, kFacilityProvider, "The supplied Setting parameter names no StorageClientSettingData of the model.");
    return finish(kReturnInvalidParameter);
  }
  const std::string system = SystemOf(self);
  const std::string storageID = StorageID.null ? "" : StorageID.value.str();
  Single_Instance<LUMIVANE_StorageHardwareID> made;
  if (!resource.CreateStorageHardwareID(system, setting, storageID, &made) || !made) {
    LogLine(0, kFacilityResource, "Failed to create Storage Hardware ID at storage system '%s' for Initiator IQN = "
            "'%s').", system.c_str(), storageID.c_str());
    return finish(kReturnFailed);
  }
  // The caller gets a clone, as the instance held here is released on return. On the failure paths
  // HardwareID is left as it came in.
  HardwareID = CloneAs<CIM_StorageHardwareID>(made.get());
  return finish(0);
}

int32_t LUMIVANE_StorageHardwareIDManagementService_Provider::DeleteStorageHardwareID(
    const LUMIVANE_StorageHardwareIDManagementService* self, const CIM_StorageHardwareID* HardwareID,
    Property<uint32_t>& return_value) {
  ProviderTraceEnter(HardwareIDServiceClass(), __LINE__, "DeleteStorageHardwareID");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const auto finish = [&](uint32_t value) {
    return_value.set(value);
    ProviderTraceExit(HardwareIDServiceClass(), __LINE__, "DeleteStorageHardwareID");
    return STATUS_OK;
  };
  // Has to come before the traces, which read the reference's properties.
  if (HardwareID == nullptr) return finish(kReturnInvalidParameter);
  TraceText("ElementName", HardwareID->ElementName);
  TraceText("StorageID", HardwareID->StorageID);
  TraceNumber("IDType", HardwareID->IDType);
  const std::string system = SystemOf(self);
  // The InstanceID alone selects what is removed; the StorageID of the reference serves only the
  // log.
  if (!resource.DeleteStorageHardwareID(system, HardwareID->InstanceID.value.str())) {
    LogLine(0, kFacilityResource, "Failed to delete Storage Hardware ID at storage system '%s' (StorageID = '%s').",
            system.c_str(), HardwareID->StorageID.value.c_str());
    return finish(kReturnFailed);
  }
  return finish(0);
}

}  // namespace cimple
