// The units of the model: a volume exposed through an SPC on the LUN the server reports. The
// provider never chooses a LUN; a mapping made since the last pass carries "0".

#include <string>
#include <utility>
#include <vector>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {

// Records in the model that a volume is exposed through a controller; no server call is made here
// to map the device. System, controller and volume are all looked up before the unit is created,
// so false leaves the map unchanged.
bool Resource::AddStorageVolumeToSPC(const std::string& deviceID, const std::string& spcName, const std::string& lun,
                                     const std::string& systemName) {
  LUMIVANE_TRACE("cimple::Resource::AddStorageVolumeToSPC");
  if (RegisteredStorageSystem(systemName) == nullptr) return false;
  Single_Instance<LUMIVANE_iSCSINode> spc = GetSPCByNameAndSSName(spcName, systemName);
  if (!spc) {
    LogLine(0, kFacilityResource,
            "Error: Can't find registered Protocol Controller with given Name ('%s') and StorageSystemName ('%s').",
            spcName.c_str(), systemName.c_str());
    return false;
  }
  const LUMIVANE_StorageVolume* volume = GetStorageVolumeByDeviceID(deviceID);
  if (volume == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Storage Volume with given DeviceID ('%s').",
            deviceID.c_str());
    return false;
  }
  auto* unit = LUMIVANE_ProtocolControllerForUnit::create(true);
  // The unit owns both its ends. `spc` already holds an instance of its own and gives it up;
  // without release() its destructor would drop the one the unit refers to. The volume is only
  // looked up, so the unit gets a clone.
  unit->Antecedent = spc.release();
  unit->Dependent = clone(volume);
  unit->DeviceNumber.set(lun);
  // Kept only once both ends are set, because later searches find a unit by them.
  Keep(m_ProtocolControllerForUnitMap, unit);
  return true;
}

// Takes the unit out of the model only; unmapping the device on the server is left to the caller,
// as RemoveAllStorageVolumesFromSPC does. False means the controller, the volume or the unit
// wasn't found, and nothing was removed.
bool Resource::RemoveStorageVolumeFromSPC(const std::string& volumeName, const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::RemoveStorageVolumeFromSPC");
  const LUMIVANE_iSCSINode* own = m_iSCSINodeMap.lookup(spc);
  if (own == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Protocol Controller with Name '%s'",
            spc->Name.value.c_str());
    return false;
  }
  const LUMIVANE_StorageVolume* volume = GetStorageVolumeByName(volumeName);
  if (volume == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Storage Volume with given Name ('%s').",
            volumeName.c_str());
    return false;
  }
  // Both ends have to match: a controller can expose several volumes, and matching it alone could
  // remove another volume's unit.
  const LUMIVANE_ProtocolControllerForUnit* unit =
      FirstWhere(m_ProtocolControllerForUnitMap, [&](const LUMIVANE_ProtocolControllerForUnit& u) {
        return u.Antecedent != nullptr && u.Dependent != nullptr && key_eq(u.Antecedent, own) &&
               key_eq(u.Dependent, volume);
      });
  if (unit == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find ProtocolControllerForUnit for deletion.");
    return false;
  }
  RemoveOwn(m_ProtocolControllerForUnitMap, unit);
  return true;
}

// Returns 0 when every unit is gone (also when there were none), 1 at the first failure and 2 for
// a null controller. Earlier removals are not undone: if the server refuses the second of three
// volumes, the first stays unmapped, the second gets its unit back and the third is untouched, so
// a retry starts with two.
int Resource::RemoveAllStorageVolumesFromSPC(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::RemoveAllStorageVolumesFromSPC");
  if (spc == nullptr) {
    LogLine(0, kFacilityResource, "iSCSINode == NULL");
    return 2;
  }
  // The units are noted first (each removal changes the map), with a copy of each to put back
  // when the server keeps its device mapped.
  struct NotedUnit {
    std::string name, deviceID;
    Single_Instance<LUMIVANE_ProtocolControllerForUnit> unit;
  };
  std::vector<NotedUnit> volumes;
  // Units without a volume are left out, because the name and device ID are read through Dependent
  // below.
  for (const LUMIVANE_ProtocolControllerForUnit* unit :
       AllWhere(m_ProtocolControllerForUnitMap, [&](const LUMIVANE_ProtocolControllerForUnit& u) {
         return u.Antecedent != nullptr && u.Antecedent->DeviceID.value == spc->DeviceID.value && u.Dependent != nullptr;
       })) {
    volumes.push_back({unit->Dependent->Name.value.str(), unit->Dependent->DeviceID.value.str(),
                       Single_Instance<LUMIVANE_ProtocolControllerForUnit>(clone(unit))});
  }
  const std::string spcName = spc->Name.value.str();
  const std::string systemName = spc->SystemName.value.str();
  for (auto& [name, deviceID, unit] : volumes) {
    // The model is changed before the server, which is why the noted copy is needed if the server
    // then fails.
    if (!RemoveStorageVolumeFromSPC(name, spc)) {
      LogLine(0, kFacilityResource,
              "Failed to remove Storage Volume with Name '%s' from SPC with Name = '%s' at Storage System '%s').",
              name.c_str(), spcName.c_str(), systemName.c_str());
      // Nothing to put back here: a removal that returns false has left the map as it was, and the
      // server has not been asked about this volume yet.
      return 1;
    }
    // A mirrored device stays on its target: the target is its own.
    if (!IsThisHAVolumeByDeviceID(deviceID) && RemoveDeviceFromTarget(name, spcName, systemName) != 0) {
      // The device is still on the target: so is its unit, or the model shows it gone until the
      // next pass (and a retry would find nothing to unmap).
      Keep(m_ProtocolControllerForUnitMap, unit.release());
      LogLine(0, kFacilityResource,
              "Failed to remove Device with Name '%s' from Lumivane Target with Name = '%s' at Storage System '%s').",
              name.c_str(), spcName.c_str(), systemName.c_str());
      return 1;
    }
  }
  return 0;
}

// Answers from the model's units, not from the server. False also covers a node that isn't
// registered, so only true is a definite answer: the node is known and no unit names it.
bool Resource::IsTargetHasNoLUNs(const LUMIVANE_iSCSINode* spc) {
  LUMIVANE_TRACE("cimple::Resource::IsTargetHasNoLUNs");
  const LUMIVANE_iSCSINode* own = m_iSCSINodeMap.lookup(spc);
  if (own == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered iSCSINode with Name '%s'", spc->Name.value.c_str());
    return false;
  }
  const bool hasUnits =
      FirstWhere(m_ProtocolControllerForUnitMap, [&](const LUMIVANE_ProtocolControllerForUnit& u) {
        return u.Antecedent != nullptr && u.Antecedent->Name.value == own->Name.value;
      }) != nullptr;
  LogLine(2, kFacilityResource, hasUnits ? "iSCSINode with Name '%s' has LUNs." : "iSCSINode with Name '%s' has _NO_ LUNs.",
          own->Name.value.c_str());
  return !hasUnits;
}

// Gives null both for an unknown volume, logged as an error, and for a known one with no unit on
// `systemName`. When several controllers expose the volume, the first match in the map is
// returned.
Single_Instance<LUMIVANE_iSCSINode> Resource::GetSPCByStorageVolumeName(const std::string& volumeName,
                                                                         const std::string& systemName) {
  LUMIVANE_TRACE("cimple::Resource::GetSPCByStorageVolumeName");
  if (GetStorageVolumeByName(volumeName) == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Storage Volume with given Name ('%s').",
            volumeName.c_str());
    return nullptr;
  }
  // The system is compared on the unit's volume, so a volume of the same name on another system
  // doesn't match.
  const LUMIVANE_ProtocolControllerForUnit* unit =
      FirstWhere(m_ProtocolControllerForUnitMap, [&](const LUMIVANE_ProtocolControllerForUnit& u) {
        return u.Antecedent != nullptr && u.Dependent != nullptr && u.Dependent->Name.value == volumeName &&
               u.Dependent->SystemName.value == systemName;
      });
  LogLine(2, kFacilityResource,
          unit != nullptr ? "iSCSINode Found (StorageVolumeName = '%s', StorageSystemName = '%s')."
                          : "iSCSINode NOT found (StorageVolumeName = '%s', StorageSystemName = '%s').",
          volumeName.c_str(), systemName.c_str());
  // The unit keeps its own Antecedent; the caller gets a clone that stays valid after the unit is
  // removed.
  return Single_Instance<LUMIVANE_iSCSINode>(unit == nullptr ? nullptr : clone(unit->Antecedent));
}

}  // namespace cimple
