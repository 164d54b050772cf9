// The server side of deleting a volume: the device behind it with its stored and service data,
// and, for a mirrored device, first its primary target and then its partners on the other nodes.
// The model is the caller's business.

#include <string>

#include "automation/core/LumivaneX.h"
#include "cim_provider/classes/schema/CIM_ManagedElement.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// Whether the server, asked afresh, lists no device with the id `deviceID`; false when it
// cannot be asked.
bool ServerListsNoDevice(ILumivaneServer* server, const std::string& deviceID) {
  try {
    com::Call(server, &ILumivaneServer::Refresh);
    com::Ptr<IDevices> devices;
    com::Call(server, &ILumivaneServer::get_Devices, devices.Out());
    if (!devices) return false;
    for (long d = 0; d < CountOf(devices.get()); ++d) {
      const com::Ptr<IDevice> device = ItemOf<IDevice>(devices.get(), d, IID_IDevice);
      if (TextOf(device.get(), &IDevice::get_DeviceId) == deviceID) return false;
    }
    return true;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "DeleteLumivaneDevice: LumivaneX Error: %s", error.description().c_str());
    return false;
  }
}

}  // namespace

int Resource::DeleteLumivaneDevice(std::string systemName, std::string deviceID) {
  LUMIVANE_TRACE("cimple::Resource::DeleteLumivaneDevice");
  const LUMIVANE_StorageSystem* system = GetStorageSystemByName(systemName);
  if (system == nullptr) {
    LogLine(0, kFacilityResource,
            "Storage System with given name NOT found. Can't proceed with deleting volume. Name = %s",
            systemName.c_str());
    return 1;
  }
  Single_Instance<LUMIVANE_StorageVolume> key(LUMIVANE_StorageVolume::create());
  key->SystemCreationClassName.set(system->CreationClassName.value);
  key->SystemName.set(systemName);
  key->CreationClassName.set("LUMIVANE_StorageVolume");
  key->DeviceID.set(deviceID);
  if (m_StorageVolumesMap.lookup(key.get()) == nullptr) {
    LogLine(2, kFacilityResource, "Storage Volume with given ID (%s) NOT found. Can't proceed with deleting volume.",
            deviceID.c_str());
    return 1;
  }
  // A snapshot volume stands for a snapshot of its source, not for a device of the server: there
  // is no device to remove, and the next pass would find the snapshot again.
  const auto snapshotOf = [&](const LUMIVANE_StorageSynchronized& s) { return key_eq(s.SyncedElement, key.get()); };
  if (FirstWhere(m_StorageSynchronizedMap, snapshotOf) != nullptr) {
    LogLine(0, kFacilityResource, "Storage Volume with given ID (%s) is a snapshot. Can't proceed with deleting volume.",
            deviceID.c_str());
    return 1;
  }
  if (IsThisHAVolumeByDeviceID(deviceID)) {
    std::string alias, targetName, targetID;
    bool hidden = false;
    if (const int found = GetHAPrimaryTargetParametersByHADeviceID(deviceID, &alias, &targetName, &targetID, &hidden);
        found != 0) {
      LogLine(0, kFacilityResource, "Failed to get Primary HA Target parameters by HADeviceID. HADeviceID = '%s'",
              deviceID.c_str());
      return found;
    }
    // Hidden or not, the primary target goes before the mirror is dissolved, unless the model's
    // SPC of it still exposes other volumes: their target stays, and the device's removal takes
    // it off.
    const Single_Instance<LUMIVANE_iSCSINode> spc = GetSPCByNameAndSSName(targetName, systemName);
    if (spc && !IsTargetHasNoLUNs(spc.get())) {
      LogLine(2, kFacilityResource, "HA Target '%s' exposes other volumes and stays.", targetName.c_str());
    } else if (const int removed = DeleteLumivaneTarget(targetName, systemName, true); removed != 0) {
      LogLine(0, kFacilityResource, "Failed to delete hidden HA Target. TargetName = '%s'", targetName.c_str());
      return removed;
    }
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    const com::Bstr id(deviceID);
    com::Ptr<IDevice> device;
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::GetDeviceByID, id.get(), device.Out());
    if (!device) LogLine(0, kFacilityResource, "Can't get LumivaneXDevice by DeviceID");
    if (IsThisHAVolumeByDeviceID(deviceID)) {
      ExecuteServerCommand("removeHAPartners", {{"deviceID", deviceID},
                                                {"deleteTarget", "1"},
                                                {"deleteDevices", "1"},
                                                {"deleteStoredData", "1"},
                                                {"deleteServiceData", "1"}});
    }
    com::Ptr<IParameters> bag = NewBag({{"deleteStoredData", "yes"}, {"deleteServiceData", "yes"}});
    com::Call(m_LumivaneServer.get(), &ILumivaneServer::RemoveDeviceEx, id.get(), VARIANT_TRUE, bag.get());
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "DeleteLumivaneDevice: LumivaneX Error: %s", error.description().c_str());
    // Only a device the server no longer has is deleted: a refused deletion keeps the device and
    // its data, so the volume must stay as well.
    if (!ServerListsNoDevice(m_LumivaneServer.get(), deviceID)) {
      LogLine(0, kFacilityResource, "Device '%s' was not removed from the server.", deviceID.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace cimple
