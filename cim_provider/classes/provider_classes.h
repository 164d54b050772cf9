#pragma once

// The provider class of every CIM class of the module, named after its class with "_Provider".
// Most serve their class from its map in the resource's model (Map_Provider), five from a single
// instance of the model (Single_Instance_Provider); the storage system, the interop conformance,
// the concrete pools, the pools' capabilities and the services with storage methods have classes
// of their own. The unsupported methods that write their entry line first are declared with
// LUMIVANE_LOGGED_UNSUPPORTED; the others are left undefined. A class without
// instances is served by Logged_Empty_Provider or, silently, by Unserved_Provider, which defines
// no operation, so the framework's generic dispatch answers for it: get_instance "unsupported"
// (61, which the framework answers from the enumeration), an empty enumeration, every method
// "not served" (131) and, for indications, no subscription. No provider accepts a created, modified or
// deleted instance, and no association provider answers associator or reference requests
// itself: the framework derives them from the enumerations.

#include "cim_provider/classes/providers/LUMIVANE_ConcretePool_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_ControllerConfigurationService_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_InteropStorageSystemConformsToProfile_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_ReplicationService_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_StorageConfigurationService_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_StorageHardwareIDManagementService_Provider.h"
#include "cim_provider/classes/providers/LUMIVANE_StorageSystem_Provider.h"
#include "cim_provider/classes/providers/capabilities_provider.h"
#include "cim_provider/classes/providers/indication_provider.h"
#include "cim_provider/classes/providers/logged_empty_provider.h"
#include "cim_provider/classes/providers/logged_unsupported.h"
#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/providers/single_instance_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystem.h"
#include "cim_provider/classes/schema/LUMIVANE_SCSIFCProtocolController.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPool.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPoolSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolStorageCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_PrimordialPoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemSCSIFCController.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_PoolAllocatedFromDiskPool.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeAllocatedFromPool.h"
#include "cim_provider/classes/schema/LUMIVANE_VolumeSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedPrimordialPool.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_DiskPrimordialPoolCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_PrimordialPoolSATC.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcretePoolSATC.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemConformsToProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_SoftwareIdentity.h"
#include "cim_provider/classes/schema/LUMIVANE_InstalledSoftwareIdentity.h"
#include "cim_provider/classes/schema/LUMIVANE_RegisteredProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_RegisteredSubProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_InteropStorageSystemConformsToProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_SMIAgentSoftware.h"
#include "cim_provider/classes/schema/LUMIVANE_SubProfileRequiresProfile.h"
#include "cim_provider/classes/schema/LUMIVANE_ProfileSoftwareIdentity.h"
#include "cim_provider/classes/schema/LUMIVANE_PhysicalPackage.h"
#include "cim_provider/classes/schema/LUMIVANE_Product.h"
#include "cim_provider/classes/schema/LUMIVANE_ProductPhysicalComponent.h"
#include "cim_provider/classes/schema/LUMIVANE_ProductParentChild.h"
#include "cim_provider/classes/schema/LUMIVANE_Container.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemPackage.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedStorageConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ConcreteJob.h"
#include "cim_provider/classes/schema/LUMIVANE_JobAffectedConcretePool.h"
#include "cim_provider/classes/schema/LUMIVANE_JobAffectedStorageVolume.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationServiceJob.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageReplicationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageConfigurationReplicationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSynchronized.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationService.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_SynchronizationAspect.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedReplicationService.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationServiceElementCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_SettingsDefineState.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPort.h"
#include "cim_provider/classes/schema/LUMIVANE_LogicalDisk.h"
#include "cim_provider/classes/schema/LUMIVANE_LogicalDiskSetting.h"
#include "cim_provider/classes/schema/LUMIVANE_LogicalFile.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_IPProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_LANEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_CIFSProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_NFSProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemLogicalDisk.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPBindsToIP.h"
#include "cim_provider/classes/schema/LUMIVANE_IPBindsToLANEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedTCPEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedIPEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedLANEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_LogicalDiskAllocatedFromPool.h"
#include "cim_provider/classes/schema/LUMIVANE_LogicalDiskSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedCIFSEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPBindsToCIFS.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetLanImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortCIFSImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortNFSImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIProtocolEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIPortalGroup.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConnectionSettings.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConnection.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISession.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISessionStatistics.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSICapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISessionSettings.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIProtocolController.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINode.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISessionFailures.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSILoginStatistics.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSICapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_HostediSCSIPortalGroup.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemEthernetPort.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSIController.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSINode.h"
#include "cim_provider/classes/schema/LUMIVANE_HostediSCSIEndpoint.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIBindsToTCP.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortIPImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_EthernetPortiSCSIImplementation.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPEndpointInPortalGroup.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIPortPortalGroupDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIEndpointSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPEndpointSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemiSCSISessionData.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIPortSessionData.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINodeSessionData.h"
#include "cim_provider/classes/schema/LUMIVANE_TCPEndpointiSCSIConnection.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIEndpointSession.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISessionConnection.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSISessionStatisticalData.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINodeFailureStatisticalData.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSINodeLoginStatisticalData.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIPortAvailableForNode.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_HostediSCSIConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationServiceCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIConfigurationStorageSystemCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_PrivilegeManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedPrivilege.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageHardwareIDManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_MaskingCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageHardwareID.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDCollection.h"
#include "cim_provider/classes/schema/LUMIVANE_ProtocolController.h"
#include "cim_provider/classes/schema/LUMIVANE_ProtocolControllerForUnit.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedControllerConfigurationService.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedPrivilegeManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedHardwareIDManagementService.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedSubject.h"
#include "cim_provider/classes/schema/LUMIVANE_AuthorizedTarget.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_PrivilegeDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDCollectionDependency.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerMaskingCapabilities.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_ControllerClientSettingData.h"
#include "cim_provider/classes/schema/LUMIVANE_HardwareIDInCollection.h"
#include "cim_provider/classes/schema/LUMIVANE_HostedHardwareIDCollection.h"
#include "cim_provider/classes/schema/LUMIVANE_iSCSIAvailableForController.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSystemController.h"
#include "cim_provider/classes/schema/LUMIVANE_AlertIndication.h"
#include "cim_provider/classes/schema/LUMIVANE_InstCreation.h"
#include "cim_provider/classes/schema/LUMIVANE_InstModification.h"
#include "cim_provider/classes/schema/LUMIVANE_InstDeletion.h"

namespace cimple {

// Serves its class with nothing; stateless, any thread.
template <class Served>
struct Unserved_Provider {
  using Class = Served;
};

struct LUMIVANE_SCSIFCProtocolController_Provider : Logged_Empty_Provider<LUMIVANE_SCSIFCProtocolController>, Logged_Device_Methods<LUMIVANE_SCSIFCProtocolController> {};
struct LUMIVANE_StorageVolume_Provider : Map_Provider<LUMIVANE_StorageVolume, &Resource::m_StorageVolumesMap>, Logged_Device_Methods<LUMIVANE_StorageVolume> {};
struct LUMIVANE_DiskPrimordialPool_Provider : Map_Provider<LUMIVANE_DiskPrimordialPool, &Resource::m_DiskPrimordialPoolMap> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_DiskPrimordialPool, GetSupportedSizes)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_DiskPrimordialPool, GetSupportedSizeRange)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_DiskPrimordialPool, GetAvailableExtents)
};
using LUMIVANE_ConcretePoolSetting_Provider = Map_Provider<LUMIVANE_ConcretePoolSetting, &Resource::m_ConcretePoolSettingMap>;
using LUMIVANE_DiskPrimordialPoolSetting_Provider = Map_Provider<LUMIVANE_DiskPrimordialPoolSetting, &Resource::m_DiskPrimordialPoolSettingMap>;
using LUMIVANE_VolumeSetting_Provider = Map_Provider<LUMIVANE_VolumeSetting, &Resource::m_VolumeSettingMap>;
using LUMIVANE_ConcretePoolStorageCapabilities_Provider = Capabilities_Provider<LUMIVANE_ConcretePoolStorageCapabilities, &Resource::m_ConcretePoolStorageCapabilitiesMap, &Resource::GetDefSettingOfConcretePoolCap>;
using LUMIVANE_PrimordialPoolCapabilities_Provider = Capabilities_Provider<LUMIVANE_PrimordialPoolCapabilities, &Resource::m_PrimordialPoolCapabilitiesMap, &Resource::GetDefSettingOfPrimPoolCap>;
using LUMIVANE_StorageSystemSCSIFCController_Provider = Logged_Empty_Provider<LUMIVANE_StorageSystemSCSIFCController>;
using LUMIVANE_StorageSystemVolume_Provider = Map_Provider<LUMIVANE_StorageSystemVolume, &Resource::m_StorageSystemVolumeMap>;
using LUMIVANE_PoolAllocatedFromDiskPool_Provider = Map_Provider<LUMIVANE_PoolAllocatedFromDiskPool, &Resource::m_PoolAllocatedFromDiskPoolMap>;
using LUMIVANE_VolumeAllocatedFromPool_Provider = Map_Provider<LUMIVANE_VolumeAllocatedFromPool, &Resource::m_VolumeAllocatedFromPoolMap>;
using LUMIVANE_VolumeSettingData_Provider = Map_Provider<LUMIVANE_VolumeSettingData, &Resource::m_VolumeSettingDataMap>;
using LUMIVANE_HostedConcretePool_Provider = Map_Provider<LUMIVANE_HostedConcretePool, &Resource::m_HostedConcretePoolMap>;
using LUMIVANE_HostedPrimordialPool_Provider = Map_Provider<LUMIVANE_HostedPrimordialPool, &Resource::m_HostedPrimordialPoolMap>;
using LUMIVANE_ConcretePoolCapabilities_Provider = Map_Provider<LUMIVANE_ConcretePoolCapabilities, &Resource::m_ConcretePoolCapabilitiesMap>;
using LUMIVANE_DiskPrimordialPoolCapabilities_Provider = Map_Provider<LUMIVANE_DiskPrimordialPoolCapabilities, &Resource::m_DiskPrimordialPoolCapabilitiesMap>;
using LUMIVANE_PrimordialPoolSATC_Provider = Map_Provider<LUMIVANE_PrimordialPoolSATC, &Resource::m_PrimordialPoolSATCMap>;
using LUMIVANE_ConcretePoolSATC_Provider = Map_Provider<LUMIVANE_ConcretePoolSATC, &Resource::m_ConcretePoolSATCMap>;
using LUMIVANE_StorageSystemConformsToProfile_Provider = Map_Provider<LUMIVANE_StorageSystemConformsToProfile, &Resource::m_StorageSystemConformsToProfileMap>;
using LUMIVANE_SoftwareIdentity_Provider = Single_Instance_Provider<LUMIVANE_SoftwareIdentity, &Resource::m_SoftwareIdentity, Get_Trace::kQuiet>;
using LUMIVANE_InstalledSoftwareIdentity_Provider = Map_Provider<LUMIVANE_InstalledSoftwareIdentity, &Resource::m_InstalledSoftwareIdentityMap>;
struct LUMIVANE_RegisteredProfile_Provider : Map_Provider<LUMIVANE_RegisteredProfile, &Resource::m_RegisteredProfileMap>, Logged_Conformance_Methods<LUMIVANE_RegisteredProfile> {};
struct LUMIVANE_RegisteredSubProfile_Provider : Map_Provider<LUMIVANE_RegisteredSubProfile, &Resource::m_RegisteredSubProfileMap>, Logged_Conformance_Methods<LUMIVANE_RegisteredSubProfile> {};
using LUMIVANE_SMIAgentSoftware_Provider = Single_Instance_Provider<LUMIVANE_SMIAgentSoftware, &Resource::m_SMIAgentSoftware, Get_Trace::kLogged>;
using LUMIVANE_SubProfileRequiresProfile_Provider = Map_Provider<LUMIVANE_SubProfileRequiresProfile, &Resource::m_SubProfileRequiresProfileMap>;
using LUMIVANE_ProfileSoftwareIdentity_Provider = Map_Provider<LUMIVANE_ProfileSoftwareIdentity, &Resource::m_ProfileSoftwareIdentityMap>;
using LUMIVANE_PhysicalPackage_Provider = Single_Instance_Provider<LUMIVANE_PhysicalPackage, &Resource::m_PhysicalPackage, Get_Trace::kLogged>;
using LUMIVANE_Product_Provider = Single_Instance_Provider<LUMIVANE_Product, &Resource::m_Product, Get_Trace::kLogged>;
using LUMIVANE_ProductPhysicalComponent_Provider = Single_Instance_Provider<LUMIVANE_ProductPhysicalComponent, &Resource::m_ProductPhysicalComponent, Get_Trace::kLogged>;
using LUMIVANE_ProductParentChild_Provider = Unserved_Provider<LUMIVANE_ProductParentChild>;
using LUMIVANE_Container_Provider = Unserved_Provider<LUMIVANE_Container>;
using LUMIVANE_StorageSystemPackage_Provider = Map_Provider<LUMIVANE_StorageSystemPackage, &Resource::m_StorageSystemPackageMap>;
struct LUMIVANE_StorageConfigurationCapabilities_Provider : Map_Provider<LUMIVANE_StorageConfigurationCapabilities, &Resource::m_StorageConfigurationCapabilitiesMap>, Logged_Goal_Methods<LUMIVANE_StorageConfigurationCapabilities> {};
using LUMIVANE_HostedStorageConfigurationService_Provider = Map_Provider<LUMIVANE_HostedStorageConfigurationService, &Resource::m_HostedStorageConfigurationServiceMap>;
using LUMIVANE_StorageConfigurationServiceCapabilities_Provider = Map_Provider<LUMIVANE_StorageConfigurationServiceCapabilities, &Resource::m_StorageConfigurationServiceCapabilitiesMap>;
struct LUMIVANE_ConcreteJob_Provider : Logged_Empty_Provider<LUMIVANE_ConcreteJob> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ConcreteJob, KillJob)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ConcreteJob, RequestStateChange)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ConcreteJob, GetError)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_ConcreteJob, GetErrors)
};
using LUMIVANE_JobAffectedConcretePool_Provider = Logged_Empty_Provider<LUMIVANE_JobAffectedConcretePool>;
using LUMIVANE_JobAffectedStorageVolume_Provider = Logged_Empty_Provider<LUMIVANE_JobAffectedStorageVolume>;
using LUMIVANE_StorageConfigurationServiceJob_Provider = Map_Provider<LUMIVANE_StorageConfigurationServiceJob, &Resource::m_StorageConfigurationServiceJobMap>;
using LUMIVANE_StorageReplicationCapabilities_Provider = Map_Provider<LUMIVANE_StorageReplicationCapabilities, &Resource::m_StorageReplicationCapabilitiesMap>;
using LUMIVANE_StorageConfigurationReplicationCapabilities_Provider = Map_Provider<LUMIVANE_StorageConfigurationReplicationCapabilities, &Resource::m_StorageConfigurationReplicationCapabilitiesMap>;
using LUMIVANE_StorageSynchronized_Provider = Map_Provider<LUMIVANE_StorageSynchronized, &Resource::m_StorageSynchronizedMap>;
using LUMIVANE_ReplicationServiceCapabilities_Provider = Map_Provider<LUMIVANE_ReplicationServiceCapabilities, &Resource::m_ReplicationServiceCapabilitiesMap>;
using LUMIVANE_ReplicationSettingData_Provider = Unserved_Provider<LUMIVANE_ReplicationSettingData>;
using LUMIVANE_SynchronizationAspect_Provider = Unserved_Provider<LUMIVANE_SynchronizationAspect>;
using LUMIVANE_HostedReplicationService_Provider = Map_Provider<LUMIVANE_HostedReplicationService, &Resource::m_HostedReplicationServiceMap>;
using LUMIVANE_ReplicationServiceElementCapabilities_Provider = Map_Provider<LUMIVANE_ReplicationServiceElementCapabilities, &Resource::m_ReplicationServiceElementCapabilitiesMap>;
using LUMIVANE_SettingsDefineState_Provider = Unserved_Provider<LUMIVANE_SettingsDefineState>;
using LUMIVANE_EthernetPort_Provider = Map_Provider<LUMIVANE_EthernetPort, &Resource::m_EthernetPortMap>;
using LUMIVANE_LogicalDisk_Provider = Unserved_Provider<LUMIVANE_LogicalDisk>;
using LUMIVANE_LogicalDiskSetting_Provider = Unserved_Provider<LUMIVANE_LogicalDiskSetting>;
using LUMIVANE_LogicalFile_Provider = Unserved_Provider<LUMIVANE_LogicalFile>;
struct LUMIVANE_TCPProtocolEndpoint_Provider : Map_Provider<LUMIVANE_TCPProtocolEndpoint, &Resource::m_TCPProtocolEndpointMap>, Logged_Endpoint_Methods<LUMIVANE_TCPProtocolEndpoint> {};
struct LUMIVANE_IPProtocolEndpoint_Provider : Map_Provider<LUMIVANE_IPProtocolEndpoint, &Resource::m_IPProtocolEndpointMap>, Logged_Endpoint_Methods<LUMIVANE_IPProtocolEndpoint> {};
using LUMIVANE_LANEndpoint_Provider = Unserved_Provider<LUMIVANE_LANEndpoint>;
using LUMIVANE_CIFSProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_CIFSProtocolEndpoint>;
using LUMIVANE_NFSProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_NFSProtocolEndpoint>;
using LUMIVANE_StorageSystemLogicalDisk_Provider = Unserved_Provider<LUMIVANE_StorageSystemLogicalDisk>;
using LUMIVANE_TCPBindsToIP_Provider = Map_Provider<LUMIVANE_TCPBindsToIP, &Resource::m_TCPBindsToIPMap>;
using LUMIVANE_IPBindsToLANEndpoint_Provider = Unserved_Provider<LUMIVANE_IPBindsToLANEndpoint>;
using LUMIVANE_HostedTCPEndpoint_Provider = Map_Provider<LUMIVANE_HostedTCPEndpoint, &Resource::m_HostedTCPEndpointMap>;
using LUMIVANE_HostedIPEndpoint_Provider = Map_Provider<LUMIVANE_HostedIPEndpoint, &Resource::m_HostedIPEndpointMap>;
using LUMIVANE_HostedLANEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedLANEndpoint>;
using LUMIVANE_LogicalDiskAllocatedFromPool_Provider = Unserved_Provider<LUMIVANE_LogicalDiskAllocatedFromPool>;
using LUMIVANE_LogicalDiskSettingData_Provider = Unserved_Provider<LUMIVANE_LogicalDiskSettingData>;
using LUMIVANE_HostedCIFSEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedCIFSEndpoint>;
using LUMIVANE_TCPBindsToCIFS_Provider = Unserved_Provider<LUMIVANE_TCPBindsToCIFS>;
using LUMIVANE_EthernetLanImplementation_Provider = Unserved_Provider<LUMIVANE_EthernetLanImplementation>;
using LUMIVANE_EthernetPortCIFSImplementation_Provider = Unserved_Provider<LUMIVANE_EthernetPortCIFSImplementation>;
using LUMIVANE_EthernetPortNFSImplementation_Provider = Unserved_Provider<LUMIVANE_EthernetPortNFSImplementation>;
struct LUMIVANE_iSCSIProtocolEndpoint_Provider : Map_Provider<LUMIVANE_iSCSIProtocolEndpoint, &Resource::m_iSCSIProtocolEndpointMap>, Logged_Endpoint_Methods<LUMIVANE_iSCSIProtocolEndpoint> {};
using LUMIVANE_iSCSIPortalGroup_Provider = Unserved_Provider<LUMIVANE_iSCSIPortalGroup>;
using LUMIVANE_iSCSIConnectionSettings_Provider = Unserved_Provider<LUMIVANE_iSCSIConnectionSettings>;
using LUMIVANE_iSCSIConnection_Provider = Unserved_Provider<LUMIVANE_iSCSIConnection>;
using LUMIVANE_iSCSISession_Provider = Unserved_Provider<LUMIVANE_iSCSISession>;
using LUMIVANE_iSCSISessionStatistics_Provider = Unserved_Provider<LUMIVANE_iSCSISessionStatistics>;
struct LUMIVANE_iSCSICapabilities_Provider : Map_Provider<LUMIVANE_iSCSICapabilities, &Resource::m_iSCSICapabilitiesMap>, Logged_Goal_Methods<LUMIVANE_iSCSICapabilities> {};
using LUMIVANE_iSCSISessionSettings_Provider = Unserved_Provider<LUMIVANE_iSCSISessionSettings>;
using LUMIVANE_iSCSIProtocolController_Provider = Unserved_Provider<LUMIVANE_iSCSIProtocolController>;
struct LUMIVANE_iSCSINode_Provider : Map_Provider<LUMIVANE_iSCSINode, &Resource::m_iSCSINodeMap>, Logged_Device_Methods<LUMIVANE_iSCSINode> {};
using LUMIVANE_iSCSISessionFailures_Provider = Unserved_Provider<LUMIVANE_iSCSISessionFailures>;
using LUMIVANE_iSCSILoginStatistics_Provider = Unserved_Provider<LUMIVANE_iSCSILoginStatistics>;
using LUMIVANE_StorageSystemiSCSICapabilities_Provider = Map_Provider<LUMIVANE_StorageSystemiSCSICapabilities, &Resource::m_StorageSystemiSCSICapabilitiesMap>;
using LUMIVANE_HostediSCSIPortalGroup_Provider = Unserved_Provider<LUMIVANE_HostediSCSIPortalGroup>;
using LUMIVANE_StorageSystemEthernetPort_Provider = Unserved_Provider<LUMIVANE_StorageSystemEthernetPort>;
using LUMIVANE_StorageSystemiSCSIController_Provider = Unserved_Provider<LUMIVANE_StorageSystemiSCSIController>;
using LUMIVANE_StorageSystemiSCSINode_Provider = Map_Provider<LUMIVANE_StorageSystemiSCSINode, &Resource::m_StorageSystemiSCSINodeMap>;
using LUMIVANE_HostediSCSIEndpoint_Provider = Map_Provider<LUMIVANE_HostediSCSIEndpoint, &Resource::m_HostediSCSIEndpointMap>;
using LUMIVANE_iSCSIBindsToTCP_Provider = Map_Provider<LUMIVANE_iSCSIBindsToTCP, &Resource::m_iSCSIBindsToTCPMap>;
using LUMIVANE_EthernetPortIPImplementation_Provider = Map_Provider<LUMIVANE_EthernetPortIPImplementation, &Resource::m_EthernetPortIPImplementationMap>;
using LUMIVANE_EthernetPortiSCSIImplementation_Provider = Map_Provider<LUMIVANE_EthernetPortiSCSIImplementation, &Resource::m_EthernetPortiSCSIImplementationMap>;
using LUMIVANE_TCPEndpointInPortalGroup_Provider = Unserved_Provider<LUMIVANE_TCPEndpointInPortalGroup>;
using LUMIVANE_iSCSIPortPortalGroupDependency_Provider = Unserved_Provider<LUMIVANE_iSCSIPortPortalGroupDependency>;
using LUMIVANE_iSCSIEndpointSettingData_Provider = Unserved_Provider<LUMIVANE_iSCSIEndpointSettingData>;
using LUMIVANE_TCPEndpointSettingData_Provider = Unserved_Provider<LUMIVANE_TCPEndpointSettingData>;
using LUMIVANE_StorageSystemiSCSISessionData_Provider = Unserved_Provider<LUMIVANE_StorageSystemiSCSISessionData>;
using LUMIVANE_iSCSIPortSessionData_Provider = Unserved_Provider<LUMIVANE_iSCSIPortSessionData>;
using LUMIVANE_iSCSINodeSessionData_Provider = Unserved_Provider<LUMIVANE_iSCSINodeSessionData>;
using LUMIVANE_TCPEndpointiSCSIConnection_Provider = Unserved_Provider<LUMIVANE_TCPEndpointiSCSIConnection>;
using LUMIVANE_iSCSIEndpointSession_Provider = Unserved_Provider<LUMIVANE_iSCSIEndpointSession>;
using LUMIVANE_iSCSISessionConnection_Provider = Unserved_Provider<LUMIVANE_iSCSISessionConnection>;
using LUMIVANE_iSCSISessionStatisticalData_Provider = Unserved_Provider<LUMIVANE_iSCSISessionStatisticalData>;
using LUMIVANE_iSCSINodeFailureStatisticalData_Provider = Unserved_Provider<LUMIVANE_iSCSINodeFailureStatisticalData>;
using LUMIVANE_iSCSINodeLoginStatisticalData_Provider = Unserved_Provider<LUMIVANE_iSCSINodeLoginStatisticalData>;
using LUMIVANE_iSCSIPortAvailableForNode_Provider = Map_Provider<LUMIVANE_iSCSIPortAvailableForNode, &Resource::m_iSCSIPortAvailableForNodeMap>;
using LUMIVANE_iSCSIConfigurationCapabilities_Provider = Map_Provider<LUMIVANE_iSCSIConfigurationCapabilities, &Resource::m_iSCSIConfigurationCapabilitiesMap>;
struct LUMIVANE_iSCSIConfigurationService_Provider : Map_Provider<LUMIVANE_iSCSIConfigurationService, &Resource::m_iSCSIConfigurationServiceMap>, Logged_Service_Methods<LUMIVANE_iSCSIConfigurationService> {
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_iSCSIConfigurationService, CreateiSCSIProtocolEndpoint)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_iSCSIConfigurationService, DeleteiSCSIProtocolEndpoint)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_iSCSIConfigurationService, BindiSCSIProtocolEndPoint)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_iSCSIConfigurationService, CreateiSCSINode)
  LUMIVANE_LOGGED_UNSUPPORTED(LUMIVANE_iSCSIConfigurationService, DeleteiSCSINode)
};
using LUMIVANE_HostediSCSIConfigurationService_Provider = Map_Provider<LUMIVANE_HostediSCSIConfigurationService, &Resource::m_HostediSCSIConfigurationServiceMap>;
using LUMIVANE_iSCSIConfigurationServiceCapabilities_Provider = Map_Provider<LUMIVANE_iSCSIConfigurationServiceCapabilities, &Resource::m_iSCSIConfigurationServiceCapabilitiesMap>;
using LUMIVANE_iSCSIConfigurationStorageSystemCapabilities_Provider = Map_Provider<LUMIVANE_iSCSIConfigurationStorageSystemCapabilities, &Resource::m_iSCSIConfigurationStorageSystemCapabilitiesMap>;
using LUMIVANE_PrivilegeManagementService_Provider = Unserved_Provider<LUMIVANE_PrivilegeManagementService>;
using LUMIVANE_AuthorizedPrivilege_Provider = Map_Provider<LUMIVANE_AuthorizedPrivilege, &Resource::m_AuthorizedPrivilegeMap>;
struct LUMIVANE_MaskingCapabilities_Provider : Map_Provider<LUMIVANE_MaskingCapabilities, &Resource::m_MaskingCapabilitiesMap>, Logged_Goal_Methods<LUMIVANE_MaskingCapabilities> {};
using LUMIVANE_StorageClientSettingData_Provider = Map_Provider<LUMIVANE_StorageClientSettingData, &Resource::m_StorageClientSettingDataMap>;
using LUMIVANE_StorageHardwareID_Provider = Map_Provider<LUMIVANE_StorageHardwareID, &Resource::m_StorageHardwareIDMap>;
using LUMIVANE_HardwareIDCollection_Provider = Unserved_Provider<LUMIVANE_HardwareIDCollection>;
using LUMIVANE_ProtocolController_Provider = Unserved_Provider<LUMIVANE_ProtocolController>;
using LUMIVANE_ProtocolControllerForUnit_Provider = Map_Provider<LUMIVANE_ProtocolControllerForUnit, &Resource::m_ProtocolControllerForUnitMap>;
using LUMIVANE_HostedControllerConfigurationService_Provider = Map_Provider<LUMIVANE_HostedControllerConfigurationService, &Resource::m_HostedControllerConfigurationServiceMap>;
using LUMIVANE_HostedPrivilegeManagementService_Provider = Unserved_Provider<LUMIVANE_HostedPrivilegeManagementService>;
using LUMIVANE_HostedHardwareIDManagementService_Provider = Map_Provider<LUMIVANE_HostedHardwareIDManagementService, &Resource::m_HostedHardwareIDManagementServiceMap>;
using LUMIVANE_AuthorizedSubject_Provider = Map_Provider<LUMIVANE_AuthorizedSubject, &Resource::m_AuthorizedSubjectMap>;
using LUMIVANE_AuthorizedTarget_Provider = Map_Provider<LUMIVANE_AuthorizedTarget, &Resource::m_AuthorizedTargetMap>;
using LUMIVANE_ControllerDependency_Provider = Map_Provider<LUMIVANE_ControllerDependency, &Resource::m_ControllerDependencyMap>;
using LUMIVANE_PrivilegeDependency_Provider = Map_Provider<LUMIVANE_PrivilegeDependency, &Resource::m_PrivilegeDependencyMap>;
using LUMIVANE_HardwareIDDependency_Provider = Map_Provider<LUMIVANE_HardwareIDDependency, &Resource::m_HardwareIDDependencyMap>;
using LUMIVANE_HardwareIDCollectionDependency_Provider = Unserved_Provider<LUMIVANE_HardwareIDCollectionDependency>;
using LUMIVANE_ControllerMaskingCapabilities_Provider = Map_Provider<LUMIVANE_ControllerMaskingCapabilities, &Resource::m_ControllerMaskingCapabilitiesMap>;
using LUMIVANE_StorageSystemClientSettingData_Provider = Map_Provider<LUMIVANE_StorageSystemClientSettingData, &Resource::m_StorageSystemClientSettingDataMap>;
using LUMIVANE_HardwareIDClientSettingData_Provider = Map_Provider<LUMIVANE_HardwareIDClientSettingData, &Resource::m_HardwareIDClientSettingDataMap>;
using LUMIVANE_ControllerClientSettingData_Provider = Map_Provider<LUMIVANE_ControllerClientSettingData, &Resource::m_ControllerClientSettingDataMap>;
using LUMIVANE_HardwareIDInCollection_Provider = Unserved_Provider<LUMIVANE_HardwareIDInCollection>;
using LUMIVANE_HostedHardwareIDCollection_Provider = Unserved_Provider<LUMIVANE_HostedHardwareIDCollection>;
using LUMIVANE_iSCSIAvailableForController_Provider = Unserved_Provider<LUMIVANE_iSCSIAvailableForController>;
using LUMIVANE_StorageSystemController_Provider = Unserved_Provider<LUMIVANE_StorageSystemController>;
using LUMIVANE_AlertIndication_Provider = Indication_Provider<LUMIVANE_AlertIndication>;
using LUMIVANE_InstCreation_Provider = Indication_Provider<LUMIVANE_InstCreation>;
using LUMIVANE_InstModification_Provider = Indication_Provider<LUMIVANE_InstModification>;
using LUMIVANE_InstDeletion_Provider = Indication_Provider<LUMIVANE_InstDeletion>;

}  // namespace cimple
