// The deletion of a volume by the storage configuration service: its mapping and, when it was
// the last LUN there, its SPC with its grants and the server target, then the server device
// with its data, then the volume in the model.

#include <string>

#include "cim_provider/classes/method_return_value.h"
#include "cim_provider/classes/providers/LUMIVANE_StorageConfigurationService_Provider.h"
#include "cim_provider/classes/schema/CIM_LogicalElement.h"
#include "cim_provider/classes/schema/CIM_StorageVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// `element` as a volume of the provider's class: a copy of it, or of the keys and Name of a
// standard storage volume; null for any other class.
Single_Instance<LUMIVANE_StorageVolume> VolumeOf(const CIM_LogicalElement* element) {
  if (element == nullptr) return {};
  if (is_subclass(&LUMIVANE_StorageVolume::static_meta_class, element->meta_class)) {
    return Single_Instance<LUMIVANE_StorageVolume>(static_cast<LUMIVANE_StorageVolume*>(clone(static_cast<const Instance*>(element))));
  }
  if (!is_subclass(&CIM_StorageVolume::static_meta_class, element->meta_class)) return {};
  const auto* standard = static_cast<const CIM_StorageVolume*>(static_cast<const Instance*>(element));
  Single_Instance<LUMIVANE_StorageVolume> volume(LUMIVANE_StorageVolume::create());
  volume->SystemName = standard->SystemName;
  volume->SystemCreationClassName = standard->SystemCreationClassName;
  volume->CreationClassName = standard->CreationClassName;
  volume->Name = standard->Name;
  volume->DeviceID = standard->DeviceID;
  return volume;
}

// Takes the volume `volumeName` off the SPC that exposes it, in the model and on the server, and
// removes that SPC with its privileges, their server rules and its target when no LUN is left on
// it. Failures are logged: the deletion goes on whatever happens here.
void Unmap(Resource& resource, const std::string& volumeName, const std::string& system) {
  const Single_Instance<LUMIVANE_iSCSINode> spc = resource.GetSPCByStorageVolumeName(volumeName, system);
  if (!spc) {
    LogLine(2, kFacilityResource, "iSCSINode NOT found (StorageVolumeName = '%s', StorageSystemName = '%s').",
            volumeName.c_str(), system.c_str());
    return;
  }
  const std::string spcName = spc->Name.value.str();
  const std::string spcSystem = spc->SystemName.value.str();
  if (!resource.RemoveStorageVolumeFromSPC(volumeName, spc.get())) {
    LogLine(0, kFacilityResource, "Failed to remove Storage Volume with Name '%s' from SPC with Name = '%s' at Storage "
            "System '%s').", volumeName.c_str(), spcName.c_str(), spcSystem.c_str());
    return;
  }
  if (resource.RemoveDeviceFromTarget(volumeName, spcName, spcSystem) != 0) {
    LogLine(0, kFacilityResource, "Failed to remove Device with Name '%s' from Lumivane Target with Name = '%s' at "
            "Storage System '%s').", volumeName.c_str(), spcName.c_str(), spcSystem.c_str());
    return;
  }
  if (!resource.IsTargetHasNoLUNs(spc.get())) return;
  // The grants on the target go with it: left on the server, they would expose the next volume
  // whose target gets the same name.
  resource.DeleteAllAuthorizedPrivilegeOfSPC(spc.get());
  if (resource.DeleteLumivaneTarget(spcName, spcSystem, false) != 0) {
    LogLine(0, kFacilityResource, "Failed to delete SPC with Name = '%s' at Storage System '%s').", spcName.c_str(),
            system.c_str());
  }
  if (resource.RemoveTargetFromStorageSystem(spc.get()) != 0) {
    LogLine(0, kFacilityResource,
            "Failed to delete SCSIProtocolController (iSCSINode) with Name = '%s' at Storage System '%s').",
            spcName.c_str(), system.c_str());
  }
}

}  // namespace

int32_t LUMIVANE_StorageConfigurationService_Provider::ReturnToStoragePool(
    const LUMIVANE_StorageConfigurationService* self, CIM_ConcreteJob*& /*Job*/, const CIM_LogicalElement* TheElement,
    Property<uint32_t>& return_value) {
  const Meta_Class* served = &LUMIVANE_StorageConfigurationService::static_meta_class;
  ProviderTraceEnter(served, __LINE__, "ReturnToStoragePool");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const auto finish = [&](uint32_t value, int32_t status) {
    return_value.set(value);
    ProviderTraceExit(served, __LINE__, "ReturnToStoragePool");
    return status;
  };
  const Single_Instance<LUMIVANE_StorageVolume> volume = VolumeOf(TheElement);
  if (!volume) {
    LogLine(0, kFacilityProvider,
            "Failed to delete storage volume. Invalid type of TheElement parameter. Error of casting TheElement to "
            "CIM_StorageVolume.");
    return finish(kReturnInvalidParameter, INVOKE_METHOD_FAILED);
  }
  const std::string system = self == nullptr ? "" : self->SystemName.value.str();
  if (volume->SystemName.value.str() != system) {
    LogLine(0, kFacilityProvider, "Failed to delete storage volume. Invalid Storage System Name of supplied Storage "
            "Volume.");
    return finish(kReturnInvalidParameter, INVOKE_METHOD_FAILED);
  }
  const LUMIVANE_StorageVolume* own = resource.m_StorageVolumesMap.lookup(volume.get());
  if (own == nullptr) {
    LogLine(0, kFacilityProvider, "Failed to delete storage volume. Can't find registered Storage Volume instance "
            "with given InstanceID.");
    return finish(kReturnFailed, INVOKE_METHOD_FAILED);
  }
  // The model's instance may go with the unmapping's changes: its texts are copied first.
  const std::string volumeName = own->Name.value.str();
  const std::string deviceID = own->DeviceID.value.str();
  Unmap(resource, volumeName, system);
  int result = resource.DeleteLumivaneDevice(system, deviceID);
  if (result != 0) {
    LogLine(0, kFacilityProvider, "Failed to delete storage volume on Lumivane Service");
  } else {
    result = resource.RemoveStorageVolume(volume.get());
    if (result != 0) LogLine(0, kFacilityProvider, "Failed to delete storage volume from provider's resources.");
  }
  if (result == 0) return finish(0, STATUS_OK);
  SetMethodReturnValue(result, return_value);
  return finish(return_value.value, STATUS_OK);
}

}  // namespace cimple
