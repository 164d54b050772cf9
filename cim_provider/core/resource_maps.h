/*
 * Ties every instance class listed here to a map member and to the way that map is treated, so
 * code that must handle all the maps can be generated from one table. A user of the table defines
 * a three-argument macro and passes it in, and the table expands it once per row. The kind in a
 * row then serves twice: as a template argument it selects the map's type and how the map is
 * constructed, and as a plain constant it can be tested when memory is cleared. A new map
 * therefore needs its class header and one row, and expansions of the table pick it up.
 */
#pragma once

// The instance maps of the provider's model, one list that the resource declares its maps from
// (in this order) and that ClearMemory walks: X(class, member, kind), where the kind says
// whether a refresh pass keeps the map (kStatic: the registered profiles and their
// associations, the software associations and the hardware IDs) or rebuilds it (kRebuilt, and
// kObserved for the storage systems, concrete pools and volumes, whose changes the observer
// reports).
// The three maps of registered subprofiles hold all subprofiles and the copies of those that
// the two Array versions require.

#include "cim_provider/core/observed_instance_map.h"
#include "platform/cim/framework/instance_map.h"

#include "cim_provider/classes/schema/LUMIVANE_StorageSystem.h"
#include "cim_provider/classes/schema/LUMIVANE_RegisteredProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_RegisteredSubProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPool.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_PrimordialPoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolStorageCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPoolSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_PrimordialPoolSATC.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolSATC.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemConformsToProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_SubProfileRequiresProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedPrimordialPool.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_PoolAllocatedFromDiskPool.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeAllocatedFromPool.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedStorageConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationServiceJob.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationService.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationServiceElementCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedReplicationService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageReplicationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationReplicationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSynchronized.h"
#include "cim_provider/classes/schema/LUMIVANE_ProfileSoftwareIdentity.h"
#include "cim_provider/classes/schema/LUMIVANE_InstalledSoftwareIdentity.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemPackage.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSICapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINode.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_IPProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSICapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSINode.h"
#include "cim_provider/classes/schema/LUMIVANE_HostediSCSIEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedTCPEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedIPEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIBindsToTCP.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPBindsToIP.h"
#include "cim_provider/classes/schema/LUMIVANE_ProtocolControllerForUnit.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_HostediSCSIConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationStorageSystemCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIPortAvailableForNode.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageHardwareIDManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageHardwareID.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedPrivilege.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedSubject.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedTarget.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedControllerConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_MaskingCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerMaskingCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedHardwareIDManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_PrivilegeDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortIPImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortiSCSIImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPort.h"

namespace cimple {

// Unscoped, so the rows of the table can name a kind bare; in return the three names land directly
// in namespace cimple, and an expansion has to stand where they are visible. The kind is a
// compile-time constant that is not stored in the map: kStatic and kRebuilt give the same C++
// type, so code that holds only a map cannot tell them apart and has to take the kind from the
// row. A map whose instances a refresh pass makes again must not be kStatic, or the old instances
// would stay beside the new ones.
enum MapKind { kStatic, kRebuilt, kObserved };

// The type of a map of the kind; made by MakeResourceMap, the observed ones reporting to
// `observer`.
template <class T, MapKind kKind>
struct ResourceMapOf {
  using type = Instance_Map<T>;
  // Takes the observer only to share one signature with the kObserved version, so an expansion can
  // write ResourceMapOf<class, kind>::Make(observer) for every row without looking at the kind.
  // For the row of m_DiskPrimordialPoolMap, kKind is kRebuilt, this primary template is chosen and
  // the result is a default-constructed Instance_Map<LUMIVANE_DiskPrimordialPool>. A kind added to
  // MapKind without a specialization of its own also ends up here: it compiles without complaint
  // and gets a plain map that never receives the observer.
  static type Make(LUMIVANE_UpdateObserver* /*observer*/) { return type(); }
};
// Specialized on the kind alone: T stays open, so a class becomes observed by changing the kind in
// its row, with no edit here. With the row of m_ConcretePoolMap, type is
// LUMIVANE_Instance_Map<LUMIVANE_ConcretePool>, while kRebuilt in the same row would give
// Instance_Map<LUMIVANE_ConcretePool>, so code that spells out the map type has to follow such a
// change. A specialization takes over nothing from the primary template; type and Make must both
// be declared again, under the same names and with the same parameter, for an expansion to work
// with either.
template <class T>
struct ResourceMapOf<T, kObserved> {
  using type = LUMIVANE_Instance_Map<T>;
  // Hands the pointer to the map's constructor as it is: nothing here checks it for null or takes
  // ownership of it. The observer has to be known when the map is made, since Make offers no later
  // way to attach one. Returning an unnamed type(observer) lets C++17 build the result directly in
  // the object being initialised, without a copy or a move. Storing it in a local variable first
  // and returning that would require the map type to be copyable or movable. The same holds for
  // Make in the primary template.
  static type Make(LUMIVANE_UpdateObserver* observer) { return type(observer); }
};

}  // namespace cimple

// The member name identifies a row, the class does not: LUMIVANE_RegisteredSubProfile stands in
// three rows, so an expansion that defines something per class, such as a specialization, would
// define it three times. Where rows become data members, their order is the order of construction
// and, reversed, of destruction: among the maps, m_StorageSystemMap is made first and destroyed
// last. Every row but the last needs its backslash as the final character. A // comment inside the
// list would swallow the rows below it, because lines are joined before comments are removed.
#define LUMIVANE_RESOURCE_MAPS(X) \
  X(LUMIVANE_StorageSystem, m_StorageSystemMap, kObserved) \
  X(LUMIVANE_RegisteredProfile, m_RegisteredProfileMap, kStatic) \
  X(LUMIVANE_RegisteredSubProfile, m_RegisteredSubProfileMap, kStatic) \
  X(LUMIVANE_RegisteredSubProfile, m_RegisteredSubProfile12Map, kStatic) \
  X(LUMIVANE_RegisteredSubProfile, m_RegisteredSubProfile14Map, kStatic) \
  X(LUMIVANE_DiskPrimordialPool, m_DiskPrimordialPoolMap, kRebuilt) \
  X(LUMIVANE_ConcretePool, m_ConcretePoolMap, kObserved) \
  X(LUMIVANE_PrimordialPoolCapabilities, m_PrimordialPoolCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_ConcretePoolStorageCapabilities, m_ConcretePoolStorageCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_StorageVolume, m_StorageVolumesMap, kObserved) \
  X(LUMIVANE_VolumeSetting, m_VolumeSettingMap, kRebuilt) \
  X(LUMIVANE_DiskPrimordialPoolSetting, m_DiskPrimordialPoolSettingMap, kRebuilt) \
  X(LUMIVANE_PrimordialPoolSATC, m_PrimordialPoolSATCMap, kRebuilt) \
  X(LUMIVANE_ConcretePoolSetting, m_ConcretePoolSettingMap, kRebuilt) \
  X(LUMIVANE_ConcretePoolSATC, m_ConcretePoolSATCMap, kRebuilt) \
  X(LUMIVANE_StorageSystemConformsToProfile, m_StorageSystemConformsToProfileMap, kRebuilt) \
  X(LUMIVANE_SubProfileRequiresProfile, m_SubProfileRequiresProfileMap, kStatic) \
  X(LUMIVANE_HostedPrimordialPool, m_HostedPrimordialPoolMap, kRebuilt) \
  X(LUMIVANE_HostedConcretePool, m_HostedConcretePoolMap, kRebuilt) \
  X(LUMIVANE_DiskPrimordialPoolCapabilities, m_DiskPrimordialPoolCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_ConcretePoolCapabilities, m_ConcretePoolCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_PoolAllocatedFromDiskPool, m_PoolAllocatedFromDiskPoolMap, kRebuilt) \
  X(LUMIVANE_VolumeAllocatedFromPool, m_VolumeAllocatedFromPoolMap, kRebuilt) \
  X(LUMIVANE_VolumeSettingData, m_VolumeSettingDataMap, kRebuilt) \
  X(LUMIVANE_StorageSystemVolume, m_StorageSystemVolumeMap, kRebuilt) \
  X(LUMIVANE_StorageConfigurationService, m_StorageConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_StorageConfigurationCapabilities, m_StorageConfigurationCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_HostedStorageConfigurationService, m_HostedStorageConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_StorageConfigurationServiceCapabilities, m_StorageConfigurationServiceCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_StorageConfigurationServiceJob, m_StorageConfigurationServiceJobMap, kRebuilt) \
  X(LUMIVANE_ReplicationService, m_ReplicationServiceMap, kRebuilt) \
  X(LUMIVANE_ReplicationServiceCapabilities, m_ReplicationServiceCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_ReplicationServiceElementCapabilities, m_ReplicationServiceElementCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_HostedReplicationService, m_HostedReplicationServiceMap, kRebuilt) \
  X(LUMIVANE_StorageReplicationCapabilities, m_StorageReplicationCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_StorageConfigurationReplicationCapabilities, m_StorageConfigurationReplicationCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_StorageSynchronized, m_StorageSynchronizedMap, kRebuilt) \
  X(LUMIVANE_ProfileSoftwareIdentity, m_ProfileSoftwareIdentityMap, kStatic) \
  X(LUMIVANE_InstalledSoftwareIdentity, m_InstalledSoftwareIdentityMap, kStatic) \
  X(LUMIVANE_StorageSystemPackage, m_StorageSystemPackageMap, kRebuilt) \
  X(LUMIVANE_iSCSICapabilities, m_iSCSICapabilitiesMap, kRebuilt) \
  X(LUMIVANE_iSCSINode, m_iSCSINodeMap, kRebuilt) \
  X(LUMIVANE_iSCSIProtocolEndpoint, m_iSCSIProtocolEndpointMap, kRebuilt) \
  X(LUMIVANE_TCPProtocolEndpoint, m_TCPProtocolEndpointMap, kRebuilt) \
  X(LUMIVANE_IPProtocolEndpoint, m_IPProtocolEndpointMap, kRebuilt) \
  X(LUMIVANE_StorageSystemiSCSICapabilities, m_StorageSystemiSCSICapabilitiesMap, kRebuilt) \
  X(LUMIVANE_StorageSystemiSCSINode, m_StorageSystemiSCSINodeMap, kRebuilt) \
  X(LUMIVANE_HostediSCSIEndpoint, m_HostediSCSIEndpointMap, kRebuilt) \
  X(LUMIVANE_HostedTCPEndpoint, m_HostedTCPEndpointMap, kRebuilt) \
  X(LUMIVANE_HostedIPEndpoint, m_HostedIPEndpointMap, kRebuilt) \
  X(LUMIVANE_iSCSIBindsToTCP, m_iSCSIBindsToTCPMap, kRebuilt) \
  X(LUMIVANE_TCPBindsToIP, m_TCPBindsToIPMap, kRebuilt) \
  X(LUMIVANE_ProtocolControllerForUnit, m_ProtocolControllerForUnitMap, kRebuilt) \
  X(LUMIVANE_iSCSIConfigurationCapabilities, m_iSCSIConfigurationCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_iSCSIConfigurationService, m_iSCSIConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_HostediSCSIConfigurationService, m_HostediSCSIConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_iSCSIConfigurationServiceCapabilities, m_iSCSIConfigurationServiceCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_iSCSIConfigurationStorageSystemCapabilities, m_iSCSIConfigurationStorageSystemCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_iSCSIPortAvailableForNode, m_iSCSIPortAvailableForNodeMap, kRebuilt) \
  X(LUMIVANE_StorageHardwareIDManagementService, m_StorageHardwareIDManagementServiceMap, kRebuilt) \
  X(LUMIVANE_StorageHardwareID, m_StorageHardwareIDMap, kStatic) \
  X(LUMIVANE_AuthorizedPrivilege, m_AuthorizedPrivilegeMap, kRebuilt) \
  X(LUMIVANE_AuthorizedSubject, m_AuthorizedSubjectMap, kRebuilt) \
  X(LUMIVANE_AuthorizedTarget, m_AuthorizedTargetMap, kRebuilt) \
  X(LUMIVANE_StorageClientSettingData, m_StorageClientSettingDataMap, kRebuilt) \
  X(LUMIVANE_StorageSystemClientSettingData, m_StorageSystemClientSettingDataMap, kRebuilt) \
  X(LUMIVANE_ControllerConfigurationService, m_ControllerConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_HostedControllerConfigurationService, m_HostedControllerConfigurationServiceMap, kRebuilt) \
  X(LUMIVANE_MaskingCapabilities, m_MaskingCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_ControllerMaskingCapabilities, m_ControllerMaskingCapabilitiesMap, kRebuilt) \
  X(LUMIVANE_HostedHardwareIDManagementService, m_HostedHardwareIDManagementServiceMap, kRebuilt) \
  X(LUMIVANE_HardwareIDDependency, m_HardwareIDDependencyMap, kStatic) \
  X(LUMIVANE_PrivilegeDependency, m_PrivilegeDependencyMap, kRebuilt) \
  X(LUMIVANE_ControllerDependency, m_ControllerDependencyMap, kRebuilt) \
  X(LUMIVANE_HardwareIDClientSettingData, m_HardwareIDClientSettingDataMap, kStatic) \
  X(LUMIVANE_ControllerClientSettingData, m_ControllerClientSettingDataMap, kRebuilt) \
  X(LUMIVANE_EthernetPortIPImplementation, m_EthernetPortIPImplementationMap, kRebuilt) \
  X(LUMIVANE_EthernetPortiSCSIImplementation, m_EthernetPortiSCSIImplementationMap, kRebuilt) \
  X(LUMIVANE_EthernetPort, m_EthernetPortMap, kRebuilt)
