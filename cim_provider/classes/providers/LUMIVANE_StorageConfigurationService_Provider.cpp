#include "cim_provider/classes/providers/LUMIVANE_StorageConfigurationService_Provider.h"

#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/classes/method_return_value.h"
#include "cim_provider/classes/schema/CIM_LogicalElement.h"
#include "cim_provider/classes/schema/CIM_StoragePool.h"
#include "cim_provider/core/text_functions.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint64_t kVolumeBlockSize = 512;
constexpr uint64_t kBytesPerMiB = 1048576;
constexpr uint32_t kSizeNotSupported = 4097;
// The HealthState of a concrete pool whose sizes the last refresh pass read.
constexpr uint16_t kHealthyPool = 5;

// The server target, the SPC and the LUN mapping of the new single-device volume `volume`
// named `alias` on `system`: 0, or the internal result of the first step that failed.
int ExposeNewVolume(Resource& resource, const LUMIVANE_StorageVolume& volume, const std::string& alias,
                    const std::string& system) {
  std::string targetName, targetID;
  const int created = resource.CreateLumivaneTarget(alias, system, &targetName, &targetID);
  if (created == 6) {
    LogLine(0, kFacilityProvider,
            "Failed: New Target was not created -- it already exists. Alias '%s' on Lumivane Service '%s'.",
            alias.c_str(), system.c_str());
    return 2;
  }
  if (created != 0) {
    LogLine(0, kFacilityResource, "Failed to create new Target with alias '%s' on Lumivane Service '%s'.",
            alias.c_str(), system.c_str());
    return created;
  }
  Single_Instance<LUMIVANE_iSCSINode> spc;
  if (!resource.AddTargetToStorageSystem(alias, targetID, targetName, system, nullptr, &spc)) {
    LogLine(0, kFacilityResource, "Failed to add new Target with alias '%s' to Storage System '%s'.", alias.c_str(),
            system.c_str());
    return 1;
  }
  if (!spc) {
    LogLine(0, kFacilityResource, "Failed to create new Target with alias '%s' on Lumivane Service '%s'.",
            alias.c_str(), system.c_str());
    return 1;
  }
  const std::string volumeName = volume.Name.value.str();
  const std::string spcName = spc->Name.value.str();
  if (resource.AddDeviceToTarget(volumeName, spcName, system) != 0) {
    LogLine(0, kFacilityResource, "Failed to add Device '%s' to Target '%s' on Lumivane Service '%s'.",
            volumeName.c_str(), spcName.c_str(), system.c_str());
    return 1;
  }
  if (!resource.AddStorageVolumeToSPC(volume.DeviceID.value.str(), spcName, "0", system)) {
    LogLine(0, kFacilityResource, "Failed to add Storage Volume '%s' to Target '%s' on Storage System '%s'.",
            volumeName.c_str(), spcName.c_str(), system.c_str());
    return 1;
  }
  return 0;
}

// The SPC of the first node's own target of a new mirrored volume (the first of `partners`),
// the volume's unit on it and the partners' endpoints: 0, or 1 when the SPC could not be added.
// A missing unit or endpoint is only logged: the next refresh brings them.
int ExposeNewMirroredVolume(Resource& resource, const std::vector<LUMIVANE_HAPartner>& partners,
                            const std::string& deviceID, const std::string& system) {
  if (partners.empty()) return 0;
  const LUMIVANE_HAPartner& own = partners.front();
  Single_Instance<LUMIVANE_iSCSINode> spc;
  if (!resource.AddTargetToStorageSystem(own.TargetAlias, own.TargetID, own.TargetName, system, nullptr, &spc) ||
      !spc) {
    LogLine(0, kFacilityResource, "Failed to add new Target (primary HA node) with alias '%s' to Storage System '%s'.",
            own.TargetAlias.c_str(), system.c_str());
    return 1;
  }
  const std::string spcName = spc->Name.value.str();
  if (!resource.AddStorageVolumeToSPC(deviceID, spcName, "0", system)) {
    LogLine(0, kFacilityResource,
            "Failed to add HA Storage Volume (DeviceID = '%s') to HA iSCSINode (SPC) '%s' of Storage System '%s'.",
            deviceID.c_str(), spcName.c_str(), system.c_str());
  }
  if (!resource.AddHAiSCSIProtocolEndpointsToSPC(partners, spc.get(), true)) {
    LogLine(0, kFacilityResource,
            "Failed to add HA iSCSIProtocolEndpoints to HA iSCSINode (SPC) '%s' of Storage System '%s'.",
            spcName.c_str(), system.c_str());
  }
  return 0;
}

// The checks of the request before anything is made: the return value of a refusal, or 0 with
// the concrete pool's name and the size in whole MiB.
uint32_t CheckRequest(Resource& resource, const Property<String>& elementName, const Property<uint16_t>& elementType,
                      const Property<uint64_t>& size, const CIM_StoragePool* inPool,
                      const CIM_LogicalElement* theElement, std::string* poolName, uint64_t* mib) {
  if (elementName.null || !IsValidElementName(elementName.value.str())) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. Parameter ElementName is empty or has prohibited symbols.");
    return kReturnInvalidParameter;
  }
  // A longer name would be cut to its first characters, where two names can meet: the second
  // volume would fail as existing, or take the first one's target.
  if (const std::string name = elementName.value.str(); name.size() > kLowerCharacters) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. ElementName '%s' has %zu characters; a volume's name may have %zu at "
            "most.",
            name.c_str(), name.size(), kLowerCharacters);
    return kReturnInvalidParameter;
  }
  if (elementType.null || elementType.value != 2) {
    LogLine(0, kFacilityProvider, "Failed to create storage volume. Given ElementType NOT supported.");
    return kReturnInvalidParameter;
  }
  if (theElement != nullptr) {
    LogLine(0, kFacilityProvider,
            "Failed to modify storage volume. We don't support modifications of storage volume for now!");
    return kReturnNotSupported;
  }
  const LUMIVANE_ConcretePool* pool =
      inPool == nullptr ? nullptr : FirstWhere(resource.m_ConcretePoolMap, [&](const LUMIVANE_ConcretePool& p) {
        return p.InstanceID.value == inPool->InstanceID.value;
      });
  if (pool == nullptr) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. Can't find registered Concrete Storage Pool instance with given "
            "InstanceID.");
    return kReturnInvalidParameter;
  }
  if (size.null) {
    LogLine(0, kFacilityProvider, "Failed to create storage volume. Parameter Size is not given.");
    return kReturnInvalidParameter;
  }
  uint64_t remaining = pool->RemainingManagedSpace.value;
  // A pool whose space the last pass could not read (the node refused its path, or was out of
  // reach) is asked again: a failure then is the path's own, not a size the pool cannot hold.
  if (pool->HealthState.value != kHealthyPool &&
      !resource.GetConcretePoolRemainingManagedSpaceByName(pool->ResourceSubType.value.str(), &remaining)) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. The free space of Storage Pool '%s' cannot be read from the "
            "Lumivane Service: its path is refused or the service cannot be reached.",
            pool->ResourceSubType.value.str().c_str());
    return kReturnFailed;
  }
  if (size.value > remaining) {
    LogLine(0, kFacilityProvider, "Failed to create storage volume. Not enough disk space in selected storage pool.");
    return kSizeNotSupported;
  }
  // The server makes volumes of whole MiB: a smaller request would make an empty device.
  if (size.value < kBytesPerMiB) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. Size %llu is below the smallest volume size of 1 MiB.",
            static_cast<unsigned long long>(size.value));
    return kSizeNotSupported;
  }
  *poolName = pool->ResourceSubType.value.str();
  *mib = size.value / kBytesPerMiB;
  return 0;
}

}  // namespace

int32_t LUMIVANE_StorageConfigurationService_Provider::CreateOrModifyElementFromStoragePool(
    const LUMIVANE_StorageConfigurationService* self, const Property<String>& ElementName,
    const Property<uint16_t>& ElementType, CIM_ConcreteJob*& /*Job*/, const CIM_ManagedElement* /*Goal*/,
    Property<uint64_t>& Size, const CIM_StoragePool* InPool, CIM_LogicalElement*& TheElement,
    Property<uint32_t>& return_value) {
  const Meta_Class* served = &LUMIVANE_StorageConfigurationService::static_meta_class;
  ProviderTraceEnter(served, __LINE__, "CreateOrModifyElementFromStoragePool");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const auto finish = [&](uint32_t value) {
    return_value.set(value);
    ProviderTraceExit(served, __LINE__, "CreateOrModifyElementFromStoragePool");
    return STATUS_OK;
  };
  std::string poolName;
  uint64_t mib = 0;
  if (const uint32_t refused = CheckRequest(resource, ElementName, ElementType, Size, InPool, TheElement, &poolName,
                                            &mib);
      refused != 0) {
    return finish(refused);
  }
  const std::string system = self == nullptr ? "" : self->SystemName.value.str();
  const LUMIVANE_DEVICE_TYPE type = resource.GetConcretePoolTypeByName(poolName);
  if (type == kUnknownDeviceType) {
    LogLine(0, kFacilityProvider,
            "Failed to create storage volume. The type of Storage Pool '%s' names no device type.", poolName.c_str());
    return finish(kReturnNotSupported);
  }
  // The volume shows the size the server makes: whole MiB.
  const std::string name = StringToLower(ElementName.value.str());
  const uint64_t blocks = mib * (kBytesPerMiB / kVolumeBlockSize);
  if (type == LUMIVANE_HA_DEVICE) {
    std::vector<LUMIVANE_HAPartner> partners;
    std::string file, deviceName = name, deviceID, eui64;
    if (resource.CreateLumivaneHADeviceWithTargets(name, kVolumeBlockSize, blocks, system, poolName, &file,
                                                   &deviceName, &deviceID, &eui64, &partners) != 0) {
      LogLine(0, kFacilityProvider, "Failed to create HA storage volume on Lumivane Service");
      return finish(kReturnFailed);
    }
    Single_Instance<LUMIVANE_StorageVolume> volume;
    int result = 0;
    if (!resource.AddStorageVolume(deviceName, eui64, file, system, deviceID, poolName, kVolumeBlockSize, blocks,
                                   false, &volume, nullptr)) {
      LogLine(0, kFacilityProvider, "Failed to create storage volume is provider's resources.");
      result = 1;
    } else {
      result = ExposeNewMirroredVolume(resource, partners, deviceID, system);
    }
    // A volume the model holds is named to the caller even when a later step failed.
    if (!volume) {
      result = 1;
    } else {
      TheElement = CloneAs<CIM_LogicalElement>(volume.get());
      Size.set(mib * kBytesPerMiB);
    }
    if (result == 0) return finish(0);
    SetMethodReturnValue(result, return_value);
    return finish(return_value.value);
  }
  std::string file, deviceName, deviceID, eui64;
  const int made = resource.CreateLumivaneDevice(name, kVolumeBlockSize, blocks, system, poolName, &file, &deviceName,
                                                 &deviceID, &eui64);
  if (made == 6) {
    LogLine(0, kFacilityProvider,
            "Failed: New Lumivane Device was not created -- it already exists. DeviceName '%s' on Lumivane Service "
            "'%s'.",
            deviceName.c_str(), system.c_str());
    return finish(kReturnInvalidParameter);
  }
  if (made != 0) {
    LogLine(0, kFacilityProvider, "Failed to create storage volume on Lumivane Service");
    return finish(kReturnFailed);
  }
  Single_Instance<LUMIVANE_StorageVolume> volume;
  if (!resource.AddStorageVolume(deviceName, eui64, file, system, deviceID, poolName, kVolumeBlockSize, blocks, false,
                                 &volume, nullptr) ||
      !volume) {
    LogLine(0, kFacilityProvider, "Failed to create storage volume is provider's resources.");
    return finish(kReturnFailed);
  }
  const int result = ExposeNewVolume(resource, *volume, name, system);
  TheElement = CloneAs<CIM_LogicalElement>(volume.get());
  Size.set(mib * kBytesPerMiB);
  if (result == 0) return finish(0);
  SetMethodReturnValue(result, return_value);
  return finish(return_value.value);
}

}  // namespace cimple
