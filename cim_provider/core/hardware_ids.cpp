// The hardware IDs of the masking model: one per initiator (by its iSCSI name), with its
// dependency on the system's hardware-ID management service and its client setting data.

#include <string>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The system name is part of the result, so one initiator gets a different name under each system:
// prefix "StorageHardwareID_", system "san1" and storage ID "iqn.a" give
// "StorageHardwareID_san1:iqn.a".
std::string HardwareIDName(const char* prefix, const std::string& systemName, const std::string& storageID) {
  return std::string(prefix).append(systemName).append(":").append(storageID);
}

// Takes a pointer because the end of an association may be null; such an end matches no storage
// ID, and the searches pass over it instead of dereferencing it.
bool HasStorageID(const LUMIVANE_StorageHardwareID* hardwareID, const std::string& storageID) {
  return hardwareID != nullptr && hardwareID->StorageID.value == storageID;
}

}  // namespace

// Finds or makes the initiator's hardware ID, then links it to a client setting. A second call for
// the same initiator adds no second hardware ID or dependency, only the setting link. On false no
// map has been changed and `hardwareID` is left as it was.
bool Resource::CreateStorageHardwareID(const std::string& systemName, const LUMIVANE_StorageClientSettingData* setting,
                                       const std::string& storageID,
                                       Single_Instance<LUMIVANE_StorageHardwareID>* hardwareID) {
  LUMIVANE_TRACE("cimple::Resource::CreateStorageHardwareID");
  // A null setting stands for the first one in the map; with an empty map it stays null and the
  // creation ends below.
  if (setting == nullptr) setting = m_StorageClientSettingDataMap.empty() ? nullptr : m_StorageClientSettingDataMap[0];
  if (setting == nullptr) {
    LogLine(0, kFacilityResource,
            "Can't find default instance of pStorageClientSettingData for StorageSystem '%s'. StorageSystem is not "
            "properly initialized.",
            systemName.c_str());
    return false;
  }
  // The search goes by StorageID and not by InstanceID, which carries a system name: an initiator
  // first registered under another system is found and reused here.
  const LUMIVANE_StorageHardwareID* own = FirstWhere(
      m_StorageHardwareIDMap, [&](const LUMIVANE_StorageHardwareID& h) { return h.StorageID.value == storageID; });
  if (own != nullptr) {
    LogLine(2, kFacilityResource, "StorageHardwareID found (StorageID = '%s', InstanceID = '%s').", storageID.c_str(),
            own->InstanceID.value.c_str());
  } else {
    // The service is looked up first: a hardware ID kept without its dependency would be handed
    // out by every later creation for the initiator, whatever system asks.
    const Single_Instance<LUMIVANE_StorageHardwareIDManagementService> service =
        GetHardwareIDManagementServiceBySSName(systemName);
    if (!service) {
      LogLine(0, kFacilityResource,
              "Can't find instance of StorageHardwareIDManagementService associated with Storage System '%s'. Can't "
              "properly finish creation of HardwareStorageID instance.",
              systemName.c_str());
      return false;
    }
    auto* made = LUMIVANE_StorageHardwareID::create(false);
    made->InstanceID.set(HardwareIDName("LUMIVANE:StorageHardwareID:", systemName, storageID));
    made->ElementName.set(HardwareIDName("StorageHardwareID_", systemName, storageID));
    made->StorageID.set(storageID);
    made->IDType.set(5);
    // From here `own` stands for the new hardware ID just as it does for a found one, so the
    // setting link and the copy below serve both cases.
    own = Kept(m_StorageHardwareIDMap, made);
    Keep(m_HardwareIDDependencyMap, Linked(&LUMIVANE_HardwareIDDependency::Antecedent, service.get(),
                                           &LUMIVANE_HardwareIDDependency::Dependent, own));
  }
  Keep(m_HardwareIDClientSettingDataMap, Linked(&LUMIVANE_HardwareIDClientSettingData::ManagedElement, own,
                                                &LUMIVANE_HardwareIDClientSettingData::SettingData, setting));
  // The caller gets a copy of its own and may pass null when it doesn't want one.
  if (hardwareID != nullptr) hardwareID->reset(clone(own));
  return true;
}

// Both refusals, a missing service and a privilege still in use, come before the first removal, so
// false means the maps are unchanged. An unknown `instanceID` returns true: there is nothing left
// to delete.
bool Resource::DeleteStorageHardwareID(const std::string& systemName, const std::string& instanceID) {
  LUMIVANE_TRACE("cimple::Resource::DeleteStorageHardwareID");
  const Single_Instance<LUMIVANE_StorageHardwareIDManagementService> service =
      GetHardwareIDManagementServiceBySSName(systemName);
  if (!service) {
    LogLine(0, kFacilityResource, "Failed to find StorageHardwareIDManagementServiceInstance for Storage System '%s'.",
            systemName.c_str());
    return false;
  }
  const LUMIVANE_StorageHardwareID* own = FirstWhere(
      m_StorageHardwareIDMap, [&](const LUMIVANE_StorageHardwareID& h) { return h.InstanceID.value == instanceID; });
  if (own == nullptr) {
    LogLine(1, kFacilityResource,
            "WARNING: Storage Hardware ID with given ID (%s) NOT found. Can't proceed with deletion of Authorized "
            "Privilege.",
            instanceID.c_str());
    return true;
  }
  // The caller names the hardware ID by InstanceID, but subjects and setting links are matched by
  // the StorageID of the element they refer to.
  const std::string storageID = own->StorageID.value.str();
  const LUMIVANE_AuthorizedSubject* subject = FirstWhere(m_AuthorizedSubjectMap, [&](const LUMIVANE_AuthorizedSubject& s) {
    return HasStorageID(s.PrivilegedElement, storageID);
  });
  // One subject is enough to refuse: removing the hardware ID would leave its privilege granted to
  // an initiator the model no longer lists.
  if (subject != nullptr) {
    LogPrivilegeFound(storageID, instanceID);
    LogLine(0, kFacilityResource,
            "Can't proceed with deletion of StorageHardwareID while any of associated AuthorizedPrivilege exists "
            "(AuthorizedPrivilegeInstanceID = '%s').",
            subject->Privilege == nullptr ? "" : subject->Privilege->InstanceID.value.c_str());
    return false;
  }
  const LUMIVANE_HardwareIDDependency* dependency =
      FirstWhere(m_HardwareIDDependencyMap, [&](const LUMIVANE_HardwareIDDependency& d) {
        return d.Antecedent != nullptr && d.Dependent != nullptr && key_eq(d.Antecedent, service.get()) &&
               key_eq(d.Dependent, own);
      });
  // A missing dependency is only a warning, so a hardware ID that has lost its link can still be
  // deleted.
  if (dependency == nullptr) {
    LogLine(1, kFacilityResource,
            "Warning. Failed to find and delete HardwareIDDependency instance for StorageHardwareID with StorageID "
            "'%s'.",
            storageID.c_str());
  } else {
    RemoveOwn(m_HardwareIDDependencyMap, dependency);
  }
  // Creation adds a setting link on each call, so one hardware ID may have several with different
  // settings; all of them go, not just the first.
  for (const LUMIVANE_HardwareIDClientSettingData* settingData :
       AllWhere(m_HardwareIDClientSettingDataMap, [&](const LUMIVANE_HardwareIDClientSettingData& d) {
         return HasStorageID(d.ManagedElement, storageID);
       })) {
    RemoveOwn(m_HardwareIDClientSettingDataMap, settingData);
  }
  // Removed last, since the dependency search above still compares against `own`, and so that no
  // link outlives the instance it points to.
  RemoveOwn(m_StorageHardwareIDMap, own);
  return true;
}

}  // namespace cimple
