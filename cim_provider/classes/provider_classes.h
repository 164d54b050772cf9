#pragma once

// The provider class of every CIM class of the module, named after its class with "_Provider".
// A class whose provider is not written yet is served by Unserved_Provider, which defines no
// operation, so the framework's generic dispatch answers for it: get_instance "unsupported" (61,
// which the framework answers from the enumeration), an empty enumeration, every method "not
// served" (131) and, for indications, no subscription. A provider that serves its class replaces
// its line here with a class of its own.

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

using LUMIVANE_StorageSystem_Provider = Unserved_Provider<LUMIVANE_StorageSystem>;
using LUMIVANE_SCSIFCProtocolController_Provider =
    Unserved_Provider<LUMIVANE_SCSIFCProtocolController>;
using LUMIVANE_StorageVolume_Provider = Unserved_Provider<LUMIVANE_StorageVolume>;
using LUMIVANE_ConcretePool_Provider = Unserved_Provider<LUMIVANE_ConcretePool>;
using LUMIVANE_DiskPrimordialPool_Provider = Unserved_Provider<LUMIVANE_DiskPrimordialPool>;
using LUMIVANE_ConcretePoolSetting_Provider = Unserved_Provider<LUMIVANE_ConcretePoolSetting>;
using LUMIVANE_DiskPrimordialPoolSetting_Provider =
    Unserved_Provider<LUMIVANE_DiskPrimordialPoolSetting>;
using LUMIVANE_VolumeSetting_Provider = Unserved_Provider<LUMIVANE_VolumeSetting>;
using LUMIVANE_ConcretePoolStorageCapabilities_Provider =
    Unserved_Provider<LUMIVANE_ConcretePoolStorageCapabilities>;
using LUMIVANE_PrimordialPoolCapabilities_Provider =
    Unserved_Provider<LUMIVANE_PrimordialPoolCapabilities>;
using LUMIVANE_StorageSystemSCSIFCController_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemSCSIFCController>;
using LUMIVANE_StorageSystemVolume_Provider = Unserved_Provider<LUMIVANE_StorageSystemVolume>;
using LUMIVANE_PoolAllocatedFromDiskPool_Provider =
    Unserved_Provider<LUMIVANE_PoolAllocatedFromDiskPool>;
using LUMIVANE_VolumeAllocatedFromPool_Provider =
    Unserved_Provider<LUMIVANE_VolumeAllocatedFromPool>;
using LUMIVANE_VolumeSettingData_Provider = Unserved_Provider<LUMIVANE_VolumeSettingData>;
using LUMIVANE_HostedConcretePool_Provider = Unserved_Provider<LUMIVANE_HostedConcretePool>;
using LUMIVANE_HostedPrimordialPool_Provider = Unserved_Provider<LUMIVANE_HostedPrimordialPool>;
using LUMIVANE_ConcretePoolCapabilities_Provider =
    Unserved_Provider<LUMIVANE_ConcretePoolCapabilities>;
using LUMIVANE_DiskPrimordialPoolCapabilities_Provider =
    Unserved_Provider<LUMIVANE_DiskPrimordialPoolCapabilities>;
using LUMIVANE_PrimordialPoolSATC_Provider = Unserved_Provider<LUMIVANE_PrimordialPoolSATC>;
using LUMIVANE_ConcretePoolSATC_Provider = Unserved_Provider<LUMIVANE_ConcretePoolSATC>;
using LUMIVANE_StorageSystemConformsToProfile_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemConformsToProfile>;
using LUMIVANE_SoftwareIdentity_Provider = Unserved_Provider<LUMIVANE_SoftwareIdentity>;
using LUMIVANE_InstalledSoftwareIdentity_Provider =
    Unserved_Provider<LUMIVANE_InstalledSoftwareIdentity>;
using LUMIVANE_RegisteredProfile_Provider = Unserved_Provider<LUMIVANE_RegisteredProfile>;
using LUMIVANE_RegisteredSubProfile_Provider = Unserved_Provider<LUMIVANE_RegisteredSubProfile>;
using LUMIVANE_InteropStorageSystemConformsToProfile_Provider =
    Unserved_Provider<LUMIVANE_InteropStorageSystemConformsToProfile>;
using LUMIVANE_SMIAgentSoftware_Provider = Unserved_Provider<LUMIVANE_SMIAgentSoftware>;
using LUMIVANE_SubProfileRequiresProfile_Provider =
    Unserved_Provider<LUMIVANE_SubProfileRequiresProfile>;
using LUMIVANE_ProfileSoftwareIdentity_Provider =
    Unserved_Provider<LUMIVANE_ProfileSoftwareIdentity>;
using LUMIVANE_PhysicalPackage_Provider = Unserved_Provider<LUMIVANE_PhysicalPackage>;
using LUMIVANE_Product_Provider = Unserved_Provider<LUMIVANE_Product>;
using LUMIVANE_ProductPhysicalComponent_Provider =
    Unserved_Provider<LUMIVANE_ProductPhysicalComponent>;
using LUMIVANE_ProductParentChild_Provider = Unserved_Provider<LUMIVANE_ProductParentChild>;
using LUMIVANE_Container_Provider = Unserved_Provider<LUMIVANE_Container>;
using LUMIVANE_StorageSystemPackage_Provider = Unserved_Provider<LUMIVANE_StorageSystemPackage>;
using LUMIVANE_StorageConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_StorageConfigurationService>;
using LUMIVANE_StorageConfigurationCapabilities_Provider =
    Unserved_Provider<LUMIVANE_StorageConfigurationCapabilities>;
using LUMIVANE_HostedStorageConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_HostedStorageConfigurationService>;
using LUMIVANE_StorageConfigurationServiceCapabilities_Provider =
    Unserved_Provider<LUMIVANE_StorageConfigurationServiceCapabilities>;
using LUMIVANE_ConcreteJob_Provider = Unserved_Provider<LUMIVANE_ConcreteJob>;
using LUMIVANE_JobAffectedConcretePool_Provider =
    Unserved_Provider<LUMIVANE_JobAffectedConcretePool>;
using LUMIVANE_JobAffectedStorageVolume_Provider =
    Unserved_Provider<LUMIVANE_JobAffectedStorageVolume>;
using LUMIVANE_StorageConfigurationServiceJob_Provider =
    Unserved_Provider<LUMIVANE_StorageConfigurationServiceJob>;
using LUMIVANE_StorageReplicationCapabilities_Provider =
    Unserved_Provider<LUMIVANE_StorageReplicationCapabilities>;
using LUMIVANE_StorageConfigurationReplicationCapabilities_Provider =
    Unserved_Provider<LUMIVANE_StorageConfigurationReplicationCapabilities>;
using LUMIVANE_StorageSynchronized_Provider = Unserved_Provider<LUMIVANE_StorageSynchronized>;
using LUMIVANE_ReplicationService_Provider = Unserved_Provider<LUMIVANE_ReplicationService>;
using LUMIVANE_ReplicationServiceCapabilities_Provider =
    Unserved_Provider<LUMIVANE_ReplicationServiceCapabilities>;
using LUMIVANE_ReplicationSettingData_Provider = Unserved_Provider<LUMIVANE_ReplicationSettingData>;
using LUMIVANE_SynchronizationAspect_Provider = Unserved_Provider<LUMIVANE_SynchronizationAspect>;
using LUMIVANE_HostedReplicationService_Provider =
    Unserved_Provider<LUMIVANE_HostedReplicationService>;
using LUMIVANE_ReplicationServiceElementCapabilities_Provider =
    Unserved_Provider<LUMIVANE_ReplicationServiceElementCapabilities>;
using LUMIVANE_SettingsDefineState_Provider = Unserved_Provider<LUMIVANE_SettingsDefineState>;
using LUMIVANE_EthernetPort_Provider = Unserved_Provider<LUMIVANE_EthernetPort>;
using LUMIVANE_LogicalDisk_Provider = Unserved_Provider<LUMIVANE_LogicalDisk>;
using LUMIVANE_LogicalDiskSetting_Provider = Unserved_Provider<LUMIVANE_LogicalDiskSetting>;
using LUMIVANE_LogicalFile_Provider = Unserved_Provider<LUMIVANE_LogicalFile>;
using LUMIVANE_TCPProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_TCPProtocolEndpoint>;
using LUMIVANE_IPProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_IPProtocolEndpoint>;
using LUMIVANE_LANEndpoint_Provider = Unserved_Provider<LUMIVANE_LANEndpoint>;
using LUMIVANE_CIFSProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_CIFSProtocolEndpoint>;
using LUMIVANE_NFSProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_NFSProtocolEndpoint>;
using LUMIVANE_StorageSystemLogicalDisk_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemLogicalDisk>;
using LUMIVANE_TCPBindsToIP_Provider = Unserved_Provider<LUMIVANE_TCPBindsToIP>;
using LUMIVANE_IPBindsToLANEndpoint_Provider = Unserved_Provider<LUMIVANE_IPBindsToLANEndpoint>;
using LUMIVANE_HostedTCPEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedTCPEndpoint>;
using LUMIVANE_HostedIPEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedIPEndpoint>;
using LUMIVANE_HostedLANEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedLANEndpoint>;
using LUMIVANE_LogicalDiskAllocatedFromPool_Provider =
    Unserved_Provider<LUMIVANE_LogicalDiskAllocatedFromPool>;
using LUMIVANE_LogicalDiskSettingData_Provider = Unserved_Provider<LUMIVANE_LogicalDiskSettingData>;
using LUMIVANE_HostedCIFSEndpoint_Provider = Unserved_Provider<LUMIVANE_HostedCIFSEndpoint>;
using LUMIVANE_TCPBindsToCIFS_Provider = Unserved_Provider<LUMIVANE_TCPBindsToCIFS>;
using LUMIVANE_EthernetLanImplementation_Provider =
    Unserved_Provider<LUMIVANE_EthernetLanImplementation>;
using LUMIVANE_EthernetPortCIFSImplementation_Provider =
    Unserved_Provider<LUMIVANE_EthernetPortCIFSImplementation>;
using LUMIVANE_EthernetPortNFSImplementation_Provider =
    Unserved_Provider<LUMIVANE_EthernetPortNFSImplementation>;
using LUMIVANE_iSCSIProtocolEndpoint_Provider = Unserved_Provider<LUMIVANE_iSCSIProtocolEndpoint>;
using LUMIVANE_iSCSIPortalGroup_Provider = Unserved_Provider<LUMIVANE_iSCSIPortalGroup>;
using LUMIVANE_iSCSIConnectionSettings_Provider =
    Unserved_Provider<LUMIVANE_iSCSIConnectionSettings>;
using LUMIVANE_iSCSIConnection_Provider = Unserved_Provider<LUMIVANE_iSCSIConnection>;
using LUMIVANE_iSCSISession_Provider = Unserved_Provider<LUMIVANE_iSCSISession>;
using LUMIVANE_iSCSISessionStatistics_Provider = Unserved_Provider<LUMIVANE_iSCSISessionStatistics>;
using LUMIVANE_iSCSICapabilities_Provider = Unserved_Provider<LUMIVANE_iSCSICapabilities>;
using LUMIVANE_iSCSISessionSettings_Provider = Unserved_Provider<LUMIVANE_iSCSISessionSettings>;
using LUMIVANE_iSCSIProtocolController_Provider =
    Unserved_Provider<LUMIVANE_iSCSIProtocolController>;
using LUMIVANE_iSCSINode_Provider = Unserved_Provider<LUMIVANE_iSCSINode>;
using LUMIVANE_iSCSISessionFailures_Provider = Unserved_Provider<LUMIVANE_iSCSISessionFailures>;
using LUMIVANE_iSCSILoginStatistics_Provider = Unserved_Provider<LUMIVANE_iSCSILoginStatistics>;
using LUMIVANE_StorageSystemiSCSICapabilities_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemiSCSICapabilities>;
using LUMIVANE_HostediSCSIPortalGroup_Provider = Unserved_Provider<LUMIVANE_HostediSCSIPortalGroup>;
using LUMIVANE_StorageSystemEthernetPort_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemEthernetPort>;
using LUMIVANE_StorageSystemiSCSIController_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemiSCSIController>;
using LUMIVANE_StorageSystemiSCSINode_Provider = Unserved_Provider<LUMIVANE_StorageSystemiSCSINode>;
using LUMIVANE_HostediSCSIEndpoint_Provider = Unserved_Provider<LUMIVANE_HostediSCSIEndpoint>;
using LUMIVANE_iSCSIBindsToTCP_Provider = Unserved_Provider<LUMIVANE_iSCSIBindsToTCP>;
using LUMIVANE_EthernetPortIPImplementation_Provider =
    Unserved_Provider<LUMIVANE_EthernetPortIPImplementation>;
using LUMIVANE_EthernetPortiSCSIImplementation_Provider =
    Unserved_Provider<LUMIVANE_EthernetPortiSCSIImplementation>;
using LUMIVANE_TCPEndpointInPortalGroup_Provider =
    Unserved_Provider<LUMIVANE_TCPEndpointInPortalGroup>;
using LUMIVANE_iSCSIPortPortalGroupDependency_Provider =
    Unserved_Provider<LUMIVANE_iSCSIPortPortalGroupDependency>;
using LUMIVANE_iSCSIEndpointSettingData_Provider =
    Unserved_Provider<LUMIVANE_iSCSIEndpointSettingData>;
using LUMIVANE_TCPEndpointSettingData_Provider = Unserved_Provider<LUMIVANE_TCPEndpointSettingData>;
using LUMIVANE_StorageSystemiSCSISessionData_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemiSCSISessionData>;
using LUMIVANE_iSCSIPortSessionData_Provider = Unserved_Provider<LUMIVANE_iSCSIPortSessionData>;
using LUMIVANE_iSCSINodeSessionData_Provider = Unserved_Provider<LUMIVANE_iSCSINodeSessionData>;
using LUMIVANE_TCPEndpointiSCSIConnection_Provider =
    Unserved_Provider<LUMIVANE_TCPEndpointiSCSIConnection>;
using LUMIVANE_iSCSIEndpointSession_Provider = Unserved_Provider<LUMIVANE_iSCSIEndpointSession>;
using LUMIVANE_iSCSISessionConnection_Provider = Unserved_Provider<LUMIVANE_iSCSISessionConnection>;
using LUMIVANE_iSCSISessionStatisticalData_Provider =
    Unserved_Provider<LUMIVANE_iSCSISessionStatisticalData>;
using LUMIVANE_iSCSINodeFailureStatisticalData_Provider =
    Unserved_Provider<LUMIVANE_iSCSINodeFailureStatisticalData>;
using LUMIVANE_iSCSINodeLoginStatisticalData_Provider =
    Unserved_Provider<LUMIVANE_iSCSINodeLoginStatisticalData>;
using LUMIVANE_iSCSIPortAvailableForNode_Provider =
    Unserved_Provider<LUMIVANE_iSCSIPortAvailableForNode>;
using LUMIVANE_iSCSIConfigurationCapabilities_Provider =
    Unserved_Provider<LUMIVANE_iSCSIConfigurationCapabilities>;
using LUMIVANE_iSCSIConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_iSCSIConfigurationService>;
using LUMIVANE_HostediSCSIConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_HostediSCSIConfigurationService>;
using LUMIVANE_iSCSIConfigurationServiceCapabilities_Provider =
    Unserved_Provider<LUMIVANE_iSCSIConfigurationServiceCapabilities>;
using LUMIVANE_iSCSIConfigurationStorageSystemCapabilities_Provider =
    Unserved_Provider<LUMIVANE_iSCSIConfigurationStorageSystemCapabilities>;
using LUMIVANE_ControllerConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_ControllerConfigurationService>;
using LUMIVANE_PrivilegeManagementService_Provider =
    Unserved_Provider<LUMIVANE_PrivilegeManagementService>;
using LUMIVANE_AuthorizedPrivilege_Provider = Unserved_Provider<LUMIVANE_AuthorizedPrivilege>;
using LUMIVANE_StorageHardwareIDManagementService_Provider =
    Unserved_Provider<LUMIVANE_StorageHardwareIDManagementService>;
using LUMIVANE_MaskingCapabilities_Provider = Unserved_Provider<LUMIVANE_MaskingCapabilities>;
using LUMIVANE_StorageClientSettingData_Provider =
    Unserved_Provider<LUMIVANE_StorageClientSettingData>;
using LUMIVANE_StorageHardwareID_Provider = Unserved_Provider<LUMIVANE_StorageHardwareID>;
using LUMIVANE_HardwareIDCollection_Provider = Unserved_Provider<LUMIVANE_HardwareIDCollection>;
using LUMIVANE_ProtocolController_Provider = Unserved_Provider<LUMIVANE_ProtocolController>;
using LUMIVANE_ProtocolControllerForUnit_Provider =
    Unserved_Provider<LUMIVANE_ProtocolControllerForUnit>;
using LUMIVANE_HostedControllerConfigurationService_Provider =
    Unserved_Provider<LUMIVANE_HostedControllerConfigurationService>;
using LUMIVANE_HostedPrivilegeManagementService_Provider =
    Unserved_Provider<LUMIVANE_HostedPrivilegeManagementService>;
using LUMIVANE_HostedHardwareIDManagementService_Provider =
    Unserved_Provider<LUMIVANE_HostedHardwareIDManagementService>;
using LUMIVANE_AuthorizedSubject_Provider = Unserved_Provider<LUMIVANE_AuthorizedSubject>;
using LUMIVANE_AuthorizedTarget_Provider = Unserved_Provider<LUMIVANE_AuthorizedTarget>;
using LUMIVANE_ControllerDependency_Provider = Unserved_Provider<LUMIVANE_ControllerDependency>;
using LUMIVANE_PrivilegeDependency_Provider = Unserved_Provider<LUMIVANE_PrivilegeDependency>;
using LUMIVANE_HardwareIDDependency_Provider = Unserved_Provider<LUMIVANE_HardwareIDDependency>;
using LUMIVANE_HardwareIDCollectionDependency_Provider =
    Unserved_Provider<LUMIVANE_HardwareIDCollectionDependency>;
using LUMIVANE_ControllerMaskingCapabilities_Provider =
    Unserved_Provider<LUMIVANE_ControllerMaskingCapabilities>;
using LUMIVANE_StorageSystemClientSettingData_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemClientSettingData>;
using LUMIVANE_HardwareIDClientSettingData_Provider =
    Unserved_Provider<LUMIVANE_HardwareIDClientSettingData>;
using LUMIVANE_ControllerClientSettingData_Provider =
    Unserved_Provider<LUMIVANE_ControllerClientSettingData>;
using LUMIVANE_HardwareIDInCollection_Provider = Unserved_Provider<LUMIVANE_HardwareIDInCollection>;
using LUMIVANE_HostedHardwareIDCollection_Provider =
    Unserved_Provider<LUMIVANE_HostedHardwareIDCollection>;
using LUMIVANE_iSCSIAvailableForController_Provider =
    Unserved_Provider<LUMIVANE_iSCSIAvailableForController>;
using LUMIVANE_StorageSystemController_Provider =
    Unserved_Provider<LUMIVANE_StorageSystemController>;
using LUMIVANE_AlertIndication_Provider = Unserved_Provider<LUMIVANE_AlertIndication>;
using LUMIVANE_InstCreation_Provider = Unserved_Provider<LUMIVANE_InstCreation>;
using LUMIVANE_InstModification_Provider = Unserved_Provider<LUMIVANE_InstModification>;
using LUMIVANE_InstDeletion_Provider = Unserved_Provider<LUMIVANE_InstDeletion>;

}  // namespace cimple
