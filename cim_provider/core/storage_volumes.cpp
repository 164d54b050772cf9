// The storage volumes of the model: one per server device of an SMI-S pool, with its setting,
// the setting data that ties the two, its place under the storage system and its allocation
// from its concrete pool; and the lookups of systems, volumes and pools by name.

#include <string>
#include <vector>

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The last component of a Windows path: the text after its last backslash, or all of it.
std::string LastPathComponent(const std::string& path) {
  // The backslash is the one separator recognised. For "C:\disks\a.vhd" the last one is at index
  // 8, so the text from index 9, "a.vhd", is returned. A path that ends in a backslash gives an
  // empty string.
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For system "A1" and device "7" this gives "LUMIVANE:VolumeSetting_A1_7". Both parts are needed,
// because a device ID alone would not keep the settings of two systems apart.
std::string VolumeSettingID(const std::string& systemName, const std::string& deviceID) {
  return std::string("LUMIVANE:VolumeSetting_").append(systemName).append("_").append(deviceID);
}

// Compares keys and not addresses, because an association can hold its own clone of a volume, as
// the pool allocation does. A null reference counts as no match; the second argument must not be
// null.
bool SameVolume(const LUMIVANE_StorageVolume* reference, const LUMIVANE_StorageVolume* volume) {
  return reference != nullptr && key_eq(reference, volume);
}

}  // namespace

// Checks that system and pool exist, builds the volume, and stores it with its setting and
// associations; the pool allocation comes last, since it works on the stored volume. Both out
// parameters are optional. The volume handed back is a copy owned by the caller, while the setting
// is a pointer to the instance in the model, which the caller must not free.
bool Resource::AddStorageVolume(const std::string& deviceName, const std::string& volumeName,
                                const std::string& deviceFile, const std::string& systemName,
                                const std::string& deviceID, const std::string& poolName, uint64_t blockSize,
                                uint64_t numberOfBlocks, bool snapshot, Single_Instance<LUMIVANE_StorageVolume>* volume,
                                LUMIVANE_VolumeSetting** setting) {
  LUMIVANE_TRACE("cimple::Resource::AddStorageVolume");
  const LUMIVANE_StorageSystem* system = RegisteredStorageSystem(systemName);
  // RegisteredStorageSystem has already logged the missing system, so no line is added here.
  if (system == nullptr) return false;
  Single_Instance<LUMIVANE_ConcretePool> pool;
  // The pool is looked up here only to prove that it exists before anything is created. With an
  // unknown pool name the method ends with the maps untouched. AssociateVolumeWithConcretePool
  // fetches it again for its own use.
  if (!GetConcretePoolByName(poolName, &pool)) {
    LogLine(3, kFacilityResource,
            "Failed to associate new instance of Storage Volume  ('%s', '%s'). Needed Concrete Pool not found. This "
            "device was created by somebody else (not me).",
            deviceName.c_str(), deviceFile.c_str());
    return false;
  }
  Single_Instance<LUMIVANE_StorageVolume> made(LUMIVANE_StorageVolume::create(true));
  InitStorageVolumeInstance(made.get(), system, deviceName, volumeName, deviceFile, deviceID, blockSize,
                            numberOfBlocks);
  // Filled before the duplicate test, so the caller gets a volume for one that is already
  // registered too. That copy carries the values of this call, not those of the registered
  // instance.
  if (volume != nullptr) volume->reset(clone(made.get()));
  // The search goes by key and yields a position, so 0 is a hit and a negative result means
  // absent. A duplicate counts as success, but *setting is not written on this path, so the caller
  // should initialise it.
  if (m_StorageVolumesMap.find(made.get()) >= 0) {
    LogLine(3, kFacilityResource, "No need to create new instance of Storage Volume  ('%s'). It already exists.",
            deviceName.c_str());
    return true;
  }

  auto* volumeSetting = LUMIVANE_VolumeSetting::create(true);
  volumeSetting->InstanceID.set(VolumeSettingID(systemName, deviceID));
  volumeSetting->ElementName.set(VolumeSettingID(systemName, deviceID));
  // For an ordinary volume the property is left as create made it.
  if (snapshot) volumeSetting->IntendedUsage.set(7);
  auto* settingData = Linked(&LUMIVANE_VolumeSettingData::ManagedElement, made.get(),
                             &LUMIVANE_VolumeSettingData::SettingData, volumeSetting);
  auto* aggregation = Linked(&LUMIVANE_StorageSystemVolume::GroupComponent, system,
                             &LUMIVANE_StorageSystemVolume::PartComponent, made.get());
  // Read before the volume is released into the map on the next line, because the holder is empty
  // afterwards. 2048 blocks of 512 give 1048576, the amount later taken from the pool. The
  // multiplication is done in 64 bits.
  const uint64_t size = made->BlockSize.value * made->NumberOfBlocks.value;
  // Ownership passes to the map, and the code goes on with the pointer that Kept returns instead
  // of the one it gave away.
  LUMIVANE_StorageVolume* kept = Kept(m_StorageVolumesMap, made.release());
  LUMIVANE_VolumeSetting* keptSetting = Kept(m_VolumeSettingMap, volumeSetting);
  Keep(m_VolumeSettingDataMap, settingData);
  if (setting != nullptr) *setting = keptSetting;
  Keep(m_StorageSystemVolumeMap, aggregation);

  if (!AssociateVolumeWithConcretePool(kept, size, systemName, poolName)) {
    LogLine(3, kFacilityResource,
            "Failed to associate new instance of Storage Volume  ('%s'). Needed Concrete Pool not found.",
            deviceName.c_str());
    return false;
  }
  return true;
}

// Fills in a volume without registering it. The DeviceID tells volumes of one system apart; the
// Name may be shared, so it is no substitute. The system must not be null, as its name is read
// here.
void Resource::InitStorageVolumeInstance(LUMIVANE_StorageVolume* volume, const LUMIVANE_StorageSystem* system,
                                         const std::string& deviceName, const std::string& volumeName,
                                         const std::string& deviceFile, const std::string& deviceID,
                                         uint64_t blockSize, uint64_t numberOfBlocks) {
  LUMIVANE_TRACE("cimple::Resource::InitStorageVolumeInstance");
  volume->SystemCreationClassName.set("LUMIVANE_StorageSystem");
  volume->SystemName.set(system->Name.value);
  volume->CreationClassName.set("LUMIVANE_StorageVolume");
  volume->DeviceID.set(deviceID);
  volume->Name.set(volumeName);
  volume->NameFormat.set(4);
  volume->NameNamespace.set(3);
  // Clients see the bare file name, such as "a.vhd", while the full path stays in DeviceFilename.
  volume->ElementName.set(LastPathComponent(deviceFile));
  volume->DeviceName.set(deviceName);
  volume->DeviceFilename.set(deviceFile);
  volume->BlockSize.set(blockSize);
  volume->NumberOfBlocks.set(numberOfBlocks);
  // Set to the same count as NumberOfBlocks, so the whole volume is reported as usable by its
  // consumer.
  volume->ConsumableBlocks.set(numberOfBlocks);
  volume->DataOrganization.set(2);
  volume->Access.set(3);
  volume->HealthState.set(5);
  volume->OperationalStatus.set({2});
  volume->ExtentStatus.set({17, 18});
}

// Finds the pool by name, confirms that it is itself allocated from a primordial pool, and then
// records the volume's share. A pool without that link is refused, even if it exists. The system
// name serves the log line alone; it does not narrow the search.
bool Resource::AssociateVolumeWithConcretePool(const LUMIVANE_StorageVolume* volume, uint64_t size,
                                               const std::string& systemName, const std::string& poolName) {
  LUMIVANE_TRACE("cimple::Resource::AssociateVolumeWithConcretePool");
  Single_Instance<LUMIVANE_ConcretePool> pool;
  if (!GetConcretePoolByName(poolName, &pool)) {
    LogLine(0, kFacilityResource,
            "Failed to associate new instance of Storage Volume  ('%s', '%s'). Needed Concrete Pool not found. This "
            "device was created by somebody else (not me).",
            volume->Name.value.c_str(), volume->DeviceFilename.value.c_str());
    return false;
  }
  const LUMIVANE_PoolAllocatedFromDiskPool* allocation =
      FirstWhere(m_PoolAllocatedFromDiskPoolMap, [&](const LUMIVANE_PoolAllocatedFromDiskPool& a) {
        // Both ends must be present: the Dependent's name is compared here, and the Antecedent's
        // name is logged after the search.
        return a.Dependent != nullptr && a.Antecedent != nullptr && a.Dependent->Name.value == pool->Name.value;
      });
  if (allocation == nullptr) {
    LogLine(0, kFacilityResource, "PrimordialPool NOT found (for system: '%s').", systemName.c_str());
    return false;
  }
  LogLine(2, kFacilityResource, "PrimordialPool found ('%s').", allocation->Antecedent->Name.value.c_str());
  // The association's own copy of the pool carries what the volume takes of it; the model's
  // pool keeps the sizes of the last pass.
  const uint64_t remaining = pool->RemainingManagedSpace.value;
  // The sizes are unsigned, so a plain subtraction would wrap to a huge number when the volume is
  // larger than the space left. With 1000 remaining, a size of 300 leaves 700 and a size of 1200
  // leaves 0.
  pool->RemainingManagedSpace.set(remaining > size ? remaining - size : 0);
  auto* allocated = LUMIVANE_VolumeAllocatedFromPool::create(true);
  // The association takes over the pool copy, so the pool must not be used after this line. The
  // volume is cloned instead, because the one passed in still belongs to its caller or its map.
  allocated->Antecedent = pool.release();
  allocated->Dependent = clone(volume);
  Keep(m_VolumeAllocatedFromPoolMap, allocated);
  return true;
}

// Works in two phases: it first finds the volume and everything attached to it, then removes them
// together. A missing piece therefore ends the method with the model unchanged. It returns 0 on
// success; 2 when the volume, its system aggregation or its pool allocation is missing; 1 when the
// allocation has no pool, or the setting data or setting is missing.
int Resource::RemoveStorageVolume(const LUMIVANE_StorageVolume* volume) {
  LUMIVANE_TRACE("cimple::Resource::RemoveStorageVolume");
  // The argument may be a copy made elsewhere; the lookup turns it into the map's own instance,
  // which the searches and removals below use.
  const LUMIVANE_StorageVolume* own = m_StorageVolumesMap.lookup(volume);
  if (own == nullptr) {
    LogLine(0, kFacilityResource,
            "Failed to delete storage volume. Can't find registered Storage Volume instance with given InstanceID "
            "(%s).",
            volume->InstanceID.value.c_str());
    return 2;
  }
  // The match covers the system's name and class as well as the volume's keys, so the link found
  // belongs to the system that the volume itself names.
  const LUMIVANE_StorageSystemVolume* aggregation =
      FirstWhere(m_StorageSystemVolumeMap, [&](const LUMIVANE_StorageSystemVolume& a) {
        return a.GroupComponent != nullptr && a.GroupComponent->Name.value == own->SystemName.value &&
               a.GroupComponent->CreationClassName.value == own->SystemCreationClassName.value &&
               SameVolume(a.PartComponent, own);
      });
  if (aggregation == nullptr) {
    LogLine(0, kFacilityResource,
            "Failed to delete storage volume. Can't find needed registered Storage System Volume aggregation. "
            "VolumeName = '%s'",
            own->Name.value.c_str());
    return 2;
  }
  // Points into the registered volume, so it is valid only until that volume is removed at the
  // end.
  const char* deviceID = own->DeviceID.value.c_str();
  const LUMIVANE_VolumeAllocatedFromPool* allocation = FirstWhere(
      m_VolumeAllocatedFromPoolMap, [&](const LUMIVANE_VolumeAllocatedFromPool& a) { return SameVolume(a.Dependent, own); });
  if (allocation == nullptr) {
    LogLine(0, kFacilityResource,
            "Failed to delete storage volume. Can't find registered VolumeAllocatedFromPool instance for given "
            "Storage Volume ('%s').",
            deviceID);
    return 2;
  }
  if (allocation->Antecedent == nullptr) {
    LogLine(0, kFacilityResource,
            "Failed to delete storage volume. Can't find Concrete Pool instance associated with given Storage Volume "
            "('%s').",
            deviceID);
    return 1;
  }
  LogLine(2, kFacilityResource, "VolumeAllocatedFromPool instance and ConcretePool instance found ('%s').",
          allocation->Antecedent->Name.value.c_str());
  const LUMIVANE_VolumeSettingData* settingData = FirstWhere(
      m_VolumeSettingDataMap, [&](const LUMIVANE_VolumeSettingData& d) { return SameVolume(d.ManagedElement, own); });
  if (settingData == nullptr) {
    LogLine(0, kFacilityResource,
            "Failed to delete storage volume. Can't find registered VolumeSettingData instance for given Storage "
            "Volume ('%s').",
            deviceID);
    return 1;
  }
  LogLine(2, kFacilityResource, "VolumeSettingData instance found (for Volume with DeviceID = '%s').", deviceID);
  // The association's reference is used as a search key; what gets removed later is the instance
  // held in the settings map itself.
  const LUMIVANE_VolumeSetting* setting =
      settingData->SettingData == nullptr ? nullptr : m_VolumeSettingMap.lookup(settingData->SettingData);
  if (setting == nullptr) {
    LogLine(0, kFacilityResource, "Can't find VolumeSetting instance (for Volume with DeviceID = '%s').", deviceID);
    return 1;
  }
  // The associations and the setting go before the volume they describe. Pool sizes are not
  // adjusted here: the reduced figure lives in the allocation's own pool copy and goes with it.
  RemoveOwn(m_StorageSystemVolumeMap, aggregation);
  RemoveOwn(m_VolumeAllocatedFromPoolMap, allocation);
  RemoveOwn(m_VolumeSettingMap, setting);
  RemoveOwn(m_VolumeSettingDataMap, settingData);
  RemoveOwn(m_StorageVolumesMap, own);
  return 0;
}

// Returns the model's own instance and not a copy, so changes reach the model and the caller must
// not free it. The comparison is exact, including case, and null means that no system has the
// name.
LUMIVANE_StorageSystem* Resource::GetStorageSystemByName(const std::string& name) {
  LUMIVANE_TRACE("cimple::Resource::GetStorageSystemByName");
  LUMIVANE_StorageSystem* found =
      FirstWhere(m_StorageSystemMap, [&](const LUMIVANE_StorageSystem& s) { return s.Name.value == name; });
  LogLine(2, kFacilityResource,
          found != nullptr ? "StorageSystemInstance found ('%s')." : "StorageSystemInstance NOT found ('%s').",
          name.c_str());
  return found;
}

// For callers that cannot go on without the system: a miss is logged at level 0 as well, in
// addition to the level 2 line from the plain lookup.
LUMIVANE_StorageSystem* Resource::RegisteredStorageSystem(const std::string& name) {
  LUMIVANE_StorageSystem* system = GetStorageSystemByName(name);
  if (system == nullptr) {
    LogLine(0, kFacilityResource, "Error: Can't find registered Storage System with given name ('%s').", name.c_str());
  }
  return system;
}

// Null covers two cases, no such volume and a name held by several. A caller that has to tell them
// apart should use LookUpStorageVolumeByName.
LUMIVANE_StorageVolume* Resource::GetStorageVolumeByName(const std::string& name) {
  LUMIVANE_TRACE("cimple::Resource::GetStorageVolumeByName");
  LUMIVANE_StorageVolume* found = nullptr;
  const int result = LookUpStorageVolumeByName(name, &found);
  // For a shared name the lookup has already written its own line, and "NOT found" would be
  // misleading there.
  if (result != 5) {
    LogLine(2, kFacilityResource,
            result == 0 ? "StorageVolumeInstance found (Name = '%s')." : "StorageVolumeInstance NOT found (Name = '%s').",
            name.c_str());
  }
  return found;
}

// Gathers all matches instead of stopping at the first, since that is how a shared name is
// noticed. One match returns 0 and sets *volume, none returns 3, and two or more return 5; in the
// last two cases *volume is null. The out pointer itself is required.
int Resource::LookUpStorageVolumeByName(const std::string& name, LUMIVANE_StorageVolume** volume) {
  const std::vector<LUMIVANE_StorageVolume*> named =
      AllWhere(m_StorageVolumesMap, [&](const LUMIVANE_StorageVolume& v) { return v.Name.value == name; });
  *volume = named.size() == 1 ? named.front() : nullptr;
  if (named.size() > 1) {
    // Every snapshot volume has the same Name: picking one would act on the wrong volume.
    LogLine(0, kFacilityResource, "Storage Volume Name '%s' is shared by %zu volumes; it names none of them.",
            name.c_str(), named.size());
    return 5;
  }
  return named.empty() ? 3 : 0;
}

// Can single out one snapshot where the name cannot, because snapshots share their Name. The
// pointer returned belongs to the model.
LUMIVANE_StorageVolume* Resource::GetStorageVolumeByDeviceID(const std::string& deviceID) {
  LUMIVANE_TRACE("cimple::Resource::GetStorageVolumeByDeviceID");
  LUMIVANE_StorageVolume* found =
      FirstWhere(m_StorageVolumesMap, [&](const LUMIVANE_StorageVolume& v) { return v.DeviceID.value == deviceID; });
  LogLine(2, kFacilityResource,
          found != nullptr ? "StorageVolumeInstance found (DeviceID = '%s')."
                           : "StorageVolumeInstance NOT found (DeviceID = '%s').",
          deviceID.c_str());
  return found;
}

// Goes from name to volume to allocation and returns the pool held by that allocation. This is the
// association's copy, whose remaining space already has the volume's size taken off, so it can
// differ from the pool in the model. An unknown name, a shared name and a volume without an
// allocation all give null.
LUMIVANE_ConcretePool* Resource::GetStoragePoolOfVolume(const std::string& volumeName) {
  LUMIVANE_TRACE("cimple::Resource::GetStoragePoolOfVolume");
  LUMIVANE_StorageVolume* volume = nullptr;
  const LUMIVANE_VolumeAllocatedFromPool* found =
      LookUpStorageVolumeByName(volumeName, &volume) != 0
          ? nullptr
          : FirstWhere(m_VolumeAllocatedFromPoolMap, [&](const LUMIVANE_VolumeAllocatedFromPool& a) {
              // The search runs only after a lookup result of 0, so the volume is not null here.
              // Requiring the pool end as well lets the lines below use it without another test.
              return a.Antecedent != nullptr && SameVolume(a.Dependent, volume);
            });
  if (found == nullptr) {
    LogLine(2, kFacilityResource, "StoragePoolInstance NOT found for StorageVolume ('%s').", volumeName.c_str());
    return nullptr;
  }
  LogLine(2, kFacilityResource, "StoragePoolInstance found (Name = '%s') for StorageVolume ('%s').",
          found->Antecedent->Name.value.c_str(), volumeName.c_str());
  return found->Antecedent;
}

}  // namespace cimple
