// The module's face towards the CIM server: one registration per provider class, all under the
// module name "LumivaneSMISProvider_Module", the module's three exports and its one resource, built
// while the module is loaded and destroyed when it is unloaded.

#include <new>

#include "cim_provider/classes/module/registrations.h"
#include "cim_provider/classes/provider_classes.h"
#include "platform/cim/framework/module_entry.h"
#include "platform/cim/framework/provider_proc.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The head of the list of registrations. It is set to null before any constructor in this file
// runs, and each registration below then moves it to itself. It has to stay above them, since they
// are given it by name.
Registration* g_registrations = nullptr;

// The framework's dispatch of one request to a provider, where a request that runs out of memory
// fails alone: the CIM server answers that one call with CIM_ERR_FAILED and goes on serving, as
// the provider does (an allocation failure never ends the server's process). Memory comes from
// the language's allocation, which throws; nothing replaces it with one that returns null.
template <class Provider>
int32_t guarded_proc(const Registration* registration, int32_t operation, void* arg0, void* arg1, void* arg2,
                     void* arg3, void* arg4, void* arg5, void* arg6, void* arg7) {
  try {
    // The arguments go through untouched. The provider's type is fixed by the template, so every
    // class gets a function of its own with the same signature, which is what a registration
    // stores.
    return provider_proc<Provider>(registration, operation, arg0, arg1, arg2, arg3, arg4, arg5, arg6, arg7);
  } catch (const std::bad_alloc&) {
    // The line names the provider and the number of the operation, such as
    // "LUMIVANE_RegisteredProfile_Provider: operation 6 failed: out of memory." Only bad_alloc is
    // caught here; any other exception passes on to the caller.
    LogLine(0, kFacilityProvider, "%s: operation %d failed: out of memory.", registration->provider_name,
            static_cast<int>(operation));
    // The failure is returned as an ordinary status, so nothing is left set here that could affect
    // the next request: the same enumeration, asked again, gives its full count.
    return STATUS_FAILED;
  }
}

// The registration of NAME's provider, "NAME_Provider", with the framework's dispatch for it.
#define LUMIVANE_REGISTER(NAME)                                                           \
  Registration g_##NAME(kProviderModuleName, #NAME "_Provider", guarded_proc<NAME##_Provider>, \
                        &NAME::static_meta_class, g_registrations)

// In the order of the schema; each links itself in front of the ones before it.
LUMIVANE_REGISTER(LUMIVANE_StorageSystem);
// The name is used four ways: this line defines the variable g_LUMIVANE_SCSIFCProtocolController,
// names the provider "LUMIVANE_SCSIFCProtocolController_Provider", picks the dispatch for the
// class of that name, and takes the address of
// LUMIVANE_SCSIFCProtocolController::static_meta_class. Both classes have to be declared by the
// headers above, or the line doesn't compile.
LUMIVANE_REGISTER(LUMIVANE_SCSIFCProtocolController);
// A class is known outside the module only through its line here: both the list that cimple_module
// returns and the search by PegasusCreateProvider start from g_registrations. A new provider class
// therefore needs a line of its own, even when the rest of it is complete.
LUMIVANE_REGISTER(LUMIVANE_StorageVolume);
LUMIVANE_REGISTER(LUMIVANE_ConcretePool);
LUMIVANE_REGISTER(LUMIVANE_DiskPrimordialPool);
LUMIVANE_REGISTER(LUMIVANE_ConcretePoolSetting);
LUMIVANE_REGISTER(LUMIVANE_DiskPrimordialPoolSetting);
LUMIVANE_REGISTER(LUMIVANE_VolumeSetting);
LUMIVANE_REGISTER(LUMIVANE_ConcretePoolStorageCapabilities);
LUMIVANE_REGISTER(LUMIVANE_PrimordialPoolCapabilities);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemSCSIFCController);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemVolume);
LUMIVANE_REGISTER(LUMIVANE_PoolAllocatedFromDiskPool);
LUMIVANE_REGISTER(LUMIVANE_VolumeAllocatedFromPool);
LUMIVANE_REGISTER(LUMIVANE_VolumeSettingData);
LUMIVANE_REGISTER(LUMIVANE_HostedConcretePool);
LUMIVANE_REGISTER(LUMIVANE_HostedPrimordialPool);
LUMIVANE_REGISTER(LUMIVANE_ConcretePoolCapabilities);
LUMIVANE_REGISTER(LUMIVANE_DiskPrimordialPoolCapabilities);
LUMIVANE_REGISTER(LUMIVANE_PrimordialPoolSATC);
LUMIVANE_REGISTER(LUMIVANE_ConcretePoolSATC);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemConformsToProfile);
LUMIVANE_REGISTER(LUMIVANE_SoftwareIdentity);
LUMIVANE_REGISTER(LUMIVANE_InstalledSoftwareIdentity);
// Order within one source file is guaranteed: the constructors run from top to bottom while the
// module loads, so moving a line changes the place of its class in the list, and nothing else in
// this file.
LUMIVANE_REGISTER(LUMIVANE_RegisteredProfile);
LUMIVANE_REGISTER(LUMIVANE_RegisteredSubProfile);
LUMIVANE_REGISTER(LUMIVANE_InteropStorageSystemConformsToProfile);
LUMIVANE_REGISTER(LUMIVANE_SMIAgentSoftware);
LUMIVANE_REGISTER(LUMIVANE_SubProfileRequiresProfile);
LUMIVANE_REGISTER(LUMIVANE_ProfileSoftwareIdentity);
LUMIVANE_REGISTER(LUMIVANE_PhysicalPackage);
LUMIVANE_REGISTER(LUMIVANE_Product);
LUMIVANE_REGISTER(LUMIVANE_ProductPhysicalComponent);
LUMIVANE_REGISTER(LUMIVANE_ProductParentChild);
LUMIVANE_REGISTER(LUMIVANE_Container);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemPackage);
LUMIVANE_REGISTER(LUMIVANE_StorageConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_StorageConfigurationCapabilities);
LUMIVANE_REGISTER(LUMIVANE_HostedStorageConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_StorageConfigurationServiceCapabilities);
LUMIVANE_REGISTER(LUMIVANE_ConcreteJob);
LUMIVANE_REGISTER(LUMIVANE_JobAffectedConcretePool);
LUMIVANE_REGISTER(LUMIVANE_JobAffectedStorageVolume);
LUMIVANE_REGISTER(LUMIVANE_StorageConfigurationServiceJob);
LUMIVANE_REGISTER(LUMIVANE_StorageReplicationCapabilities);
LUMIVANE_REGISTER(LUMIVANE_StorageConfigurationReplicationCapabilities);
LUMIVANE_REGISTER(LUMIVANE_StorageSynchronized);
LUMIVANE_REGISTER(LUMIVANE_ReplicationService);
LUMIVANE_REGISTER(LUMIVANE_ReplicationServiceCapabilities);
LUMIVANE_REGISTER(LUMIVANE_ReplicationSettingData);
LUMIVANE_REGISTER(LUMIVANE_SynchronizationAspect);
LUMIVANE_REGISTER(LUMIVANE_HostedReplicationService);
LUMIVANE_REGISTER(LUMIVANE_ReplicationServiceElementCapabilities);
LUMIVANE_REGISTER(LUMIVANE_SettingsDefineState);
LUMIVANE_REGISTER(LUMIVANE_EthernetPort);
LUMIVANE_REGISTER(LUMIVANE_LogicalDisk);
LUMIVANE_REGISTER(LUMIVANE_LogicalDiskSetting);
LUMIVANE_REGISTER(LUMIVANE_LogicalFile);
LUMIVANE_REGISTER(LUMIVANE_TCPProtocolEndpoint);
LUMIVANE_REGISTER(LUMIVANE_IPProtocolEndpoint);
LUMIVANE_REGISTER(LUMIVANE_LANEndpoint);
LUMIVANE_REGISTER(LUMIVANE_CIFSProtocolEndpoint);
LUMIVANE_REGISTER(LUMIVANE_NFSProtocolEndpoint);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemLogicalDisk);
LUMIVANE_REGISTER(LUMIVANE_TCPBindsToIP);
LUMIVANE_REGISTER(LUMIVANE_IPBindsToLANEndpoint);
LUMIVANE_REGISTER(LUMIVANE_HostedTCPEndpoint);
LUMIVANE_REGISTER(LUMIVANE_HostedIPEndpoint);
LUMIVANE_REGISTER(LUMIVANE_HostedLANEndpoint);
LUMIVANE_REGISTER(LUMIVANE_LogicalDiskAllocatedFromPool);
LUMIVANE_REGISTER(LUMIVANE_LogicalDiskSettingData);
LUMIVANE_REGISTER(LUMIVANE_HostedCIFSEndpoint);
LUMIVANE_REGISTER(LUMIVANE_TCPBindsToCIFS);
LUMIVANE_REGISTER(LUMIVANE_EthernetLanImplementation);
LUMIVANE_REGISTER(LUMIVANE_EthernetPortCIFSImplementation);
LUMIVANE_REGISTER(LUMIVANE_EthernetPortNFSImplementation);
// The macro pastes and quotes the name exactly as written, so the lower-case i becomes part of the
// provider's name as well: "LUMIVANE_iSCSIProtocolEndpoint_Provider".
LUMIVANE_REGISTER(LUMIVANE_iSCSIProtocolEndpoint);
LUMIVANE_REGISTER(LUMIVANE_iSCSIPortalGroup);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConnectionSettings);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConnection);
LUMIVANE_REGISTER(LUMIVANE_iSCSISession);
LUMIVANE_REGISTER(LUMIVANE_iSCSISessionStatistics);
LUMIVANE_REGISTER(LUMIVANE_iSCSICapabilities);
LUMIVANE_REGISTER(LUMIVANE_iSCSISessionSettings);
LUMIVANE_REGISTER(LUMIVANE_iSCSIProtocolController);
LUMIVANE_REGISTER(LUMIVANE_iSCSINode);
LUMIVANE_REGISTER(LUMIVANE_iSCSISessionFailures);
LUMIVANE_REGISTER(LUMIVANE_iSCSILoginStatistics);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemiSCSICapabilities);
LUMIVANE_REGISTER(LUMIVANE_HostediSCSIPortalGroup);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemEthernetPort);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemiSCSIController);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemiSCSINode);
LUMIVANE_REGISTER(LUMIVANE_HostediSCSIEndpoint);
LUMIVANE_REGISTER(LUMIVANE_iSCSIBindsToTCP);
LUMIVANE_REGISTER(LUMIVANE_EthernetPortIPImplementation);
LUMIVANE_REGISTER(LUMIVANE_EthernetPortiSCSIImplementation);
LUMIVANE_REGISTER(LUMIVANE_TCPEndpointInPortalGroup);
LUMIVANE_REGISTER(LUMIVANE_iSCSIPortPortalGroupDependency);
LUMIVANE_REGISTER(LUMIVANE_iSCSIEndpointSettingData);
LUMIVANE_REGISTER(LUMIVANE_TCPEndpointSettingData);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemiSCSISessionData);
LUMIVANE_REGISTER(LUMIVANE_iSCSIPortSessionData);
LUMIVANE_REGISTER(LUMIVANE_iSCSINodeSessionData);
LUMIVANE_REGISTER(LUMIVANE_TCPEndpointiSCSIConnection);
LUMIVANE_REGISTER(LUMIVANE_iSCSIEndpointSession);
LUMIVANE_REGISTER(LUMIVANE_iSCSISessionConnection);
LUMIVANE_REGISTER(LUMIVANE_iSCSISessionStatisticalData);
LUMIVANE_REGISTER(LUMIVANE_iSCSINodeFailureStatisticalData);
LUMIVANE_REGISTER(LUMIVANE_iSCSINodeLoginStatisticalData);
LUMIVANE_REGISTER(LUMIVANE_iSCSIPortAvailableForNode);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConfigurationCapabilities);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_HostediSCSIConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConfigurationServiceCapabilities);
LUMIVANE_REGISTER(LUMIVANE_iSCSIConfigurationStorageSystemCapabilities);
LUMIVANE_REGISTER(LUMIVANE_ControllerConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_PrivilegeManagementService);
LUMIVANE_REGISTER(LUMIVANE_AuthorizedPrivilege);
LUMIVANE_REGISTER(LUMIVANE_StorageHardwareIDManagementService);
LUMIVANE_REGISTER(LUMIVANE_MaskingCapabilities);
LUMIVANE_REGISTER(LUMIVANE_StorageClientSettingData);
LUMIVANE_REGISTER(LUMIVANE_StorageHardwareID);
LUMIVANE_REGISTER(LUMIVANE_HardwareIDCollection);
LUMIVANE_REGISTER(LUMIVANE_ProtocolController);
// A name that begins with another class's whole name, as this one does with
// LUMIVANE_ProtocolController, doesn't clash with it, because the variable is made from the full
// name. Repeating a line would define the same variable twice and fail to compile.
LUMIVANE_REGISTER(LUMIVANE_ProtocolControllerForUnit);
LUMIVANE_REGISTER(LUMIVANE_HostedControllerConfigurationService);
LUMIVANE_REGISTER(LUMIVANE_HostedPrivilegeManagementService);
LUMIVANE_REGISTER(LUMIVANE_HostedHardwareIDManagementService);
LUMIVANE_REGISTER(LUMIVANE_AuthorizedSubject);
LUMIVANE_REGISTER(LUMIVANE_AuthorizedTarget);
LUMIVANE_REGISTER(LUMIVANE_ControllerDependency);
LUMIVANE_REGISTER(LUMIVANE_PrivilegeDependency);
LUMIVANE_REGISTER(LUMIVANE_HardwareIDDependency);
LUMIVANE_REGISTER(LUMIVANE_HardwareIDCollectionDependency);
LUMIVANE_REGISTER(LUMIVANE_ControllerMaskingCapabilities);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemClientSettingData);
LUMIVANE_REGISTER(LUMIVANE_HardwareIDClientSettingData);
LUMIVANE_REGISTER(LUMIVANE_ControllerClientSettingData);
LUMIVANE_REGISTER(LUMIVANE_HardwareIDInCollection);
LUMIVANE_REGISTER(LUMIVANE_HostedHardwareIDCollection);
LUMIVANE_REGISTER(LUMIVANE_iSCSIAvailableForController);
LUMIVANE_REGISTER(LUMIVANE_StorageSystemController);
// The indication classes are registered like the others and share the same guard against running
// out of memory. A subscription to this one alone is enough to keep the module from being unloaded
// until it is disabled.
LUMIVANE_REGISTER(LUMIVANE_AlertIndication);
LUMIVANE_REGISTER(LUMIVANE_InstCreation);
LUMIVANE_REGISTER(LUMIVANE_InstModification);
// The last to link itself in, so g_registrations points here once loading is done, and a walk of
// the list meets the classes from this line upwards, ending at LUMIVANE_StorageSystem.
LUMIVANE_REGISTER(LUMIVANE_InstDeletion);

#undef LUMIVANE_REGISTER

// After the registrations, so that they exist when the resource's refresh thread runs.
Resource g_resource;

}  // namespace

// Gives the other source files the one resource, which is hidden in the unnamed namespace.
// Initialisers of global objects in other files shouldn't call it, since the order of
// initialisation between files isn't fixed and the resource may not be built yet. Being defined
// after the registrations, it is destroyed before them at unload.
Resource& GlobalResource() { return g_resource; }

}  // namespace cimple

// C linkage keeps the plain name, by which a loader looks the function up. It passes the head of
// the list along with the wanted name, so it can only be used once the module's constructors have
// run.
extern "C" void* PegasusCreateProvider(const char* provider_name) {
  return cimple::pegasus_provider(cimple::g_registrations, provider_name);
}

// Returns the list itself, not a copy. The registrations are static objects of this module, so the
// caller must not delete them and must let go of them before the library is closed.
extern "C" cimple::Registration* cimple_module() { return cimple::g_registrations; }

// An ordinary call to make while the library is still loaded, ahead of the destructors that
// unloading runs. It leaves the registrations as they are and acts on the resource alone.
extern "C" void cimple_module_stop() { cimple::g_resource.StopBeforeUnload(); }
