// The storage system of each pass with its services, capabilities, client setting data and
// Ethernet port, and the single instances that name the provider, the storage service and the
// product.

#include <string>

#include "cim_provider/core/product_texts.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/model_helpers.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

// The prefix is copied into a new string and the result is returned by value, so neither argument
// has to outlive the call. Joined("EthernetPort_", "A1") gives "EthernetPort_A1". An empty name
// leaves the bare prefix, and nothing here rejects it.
std::string Joined(const char* prefix, const std::string& name) { return std::string(prefix).append(name); }

// The first line of every creator: false, with the line, when there is no storage system.
bool HasSystem(const LUMIVANE_StorageSystem* system) {
  // Success is silent, so a creator can test this in one line and return false without logging
  // again itself.
  if (system != nullptr) return true;
  LogLine(0, kFacilityResource, "Pointer to instance of LUMIVANE_StorageSystem class = NULL.");
  return false;
}

// The four properties a hosted service or device takes from its system, and its class name.
template <class T>
void SetSystemKeys(T* element, const LUMIVANE_StorageSystem* system, const char* creation_class) {
  // Both values are copied from the system rather than written as literals, so the element's
  // reference to its system matches the system's own class name and name. That means the system
  // must have been through InitStorageSystemInstance before an element is built from it.
  element->SystemCreationClassName.set(system->CreationClassName.value);
  element->SystemName.set(system->Name.value);
  element->CreationClassName.set(creation_class);
}

}  // namespace

// Builds one system and then everything that hangs from it, in a fixed order: the system itself,
// its pools, its services and capabilities, its port, and last its links to the shared software
// and package instances. A step that fails leaves a log line and the next one still runs, so the
// result is true even for a partly built system. A caller learns of a failed step from the log,
// not from the return value.
bool Resource::AddStorageSystem(std::string name) {
  LUMIVANE_TRACE("cimple::Resource::AddStorageSystem");
  // This local instance is the working copy that the later steps read, and its holder frees it on
  // return. The map is given a clone, so the two have separate lifetimes and a change made to one
  // after the clone does not reach the other.
  Single_Instance<LUMIVANE_StorageSystem> system(LUMIVANE_StorageSystem::create(false));
  // The name has to be set before the clone and before the creators run, because they derive their
  // IDs and names from it.
  InitStorageSystemInstance(system.get(), name);
  Keep(m_StorageSystemMap, clone(system.get()));
  AssociateStorageSystemWithProfiles(system.get());
  LUMIVANE_DiskPrimordialPool* primordial = nullptr;
  // A false result does not end the method: the pool may have been handed back despite errors.
  // What decides whether concrete pools are tried is the pointer, tested next.
  if (!CreatePrimordialPool(system.get(), &primordial)) {
    LogLine(0, kFacilityResource, "Error: Primordial Pool not created or created with errors.");
  }
  LUMIVANE_ConcretePool* concrete = nullptr;
  // Concrete pools are built from the primordial pool, so without one the attempt is skipped and
  // logged. The pointer starts as null so that this test also holds when the call above sets
  // nothing.
  if (primordial == nullptr) {
    LogLine(0, kFacilityResource, "Error creating concrete pool. pPrimordialPoolInstance == NULL");
  } else if (!CreateConcretePools(system.get(), primordial, &concrete)) {
    LogLine(0, kFacilityResource, "Error: Concrete Pool not created or created with errors.");
  }
  // From here on the steps do not use each other's results. If the iSCSI capabilities fail, for
  // example, the port and the software link are still attempted.
  if (!CreateStorageConfigurationService(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateStorageConfigurationService.");
  }
  if (!CreateiSCSICapabilities(system.get())) LogLine(0, kFacilityResource, "Failed to CreateiSCSICapabilities.");
  if (!CreateiSCSIConfigurationService(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateiSCSIConfigurationService.");
  }
  if (!CreateControllerConfigurationService(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateControllerConfigurationService.");
  }
  if (!CreateStorageHardwareIDManagmentService(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateStorageHardwareIDManagmentService.");
  }
  if (!CreateProtocolControllerMaskingCapabilites(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateProtocolControllerMaskingCapabilites.");
  }
  if (!CreateStorageClientSettingData(system.get())) {
    LogLine(0, kFacilityResource, "Failed to CreateStorageClientSettingData.");
  }
  if (!CreateEthernetPort(system.get(), "dummy--dummy")) LogLine(0, kFacilityResource, "Failed to CreateEthernetPort.");
  // This step and the next link the system to single instances held by the Resource, so
  // CreateSoftwareIdentity and CreatePhysicalPackage have to run before a system is added.
  if (!AssociateStorageSystemWithSoftware(system.get())) {
    LogLine(0, kFacilityResource, "Failed to AssociateStorageSystemWithSoftware.");
  }
  if (!AssociateStorageSystemWithPhysicalPackage(system.get())) {
    LogLine(0, kFacilityResource, "Failed to AssociateStorageSystemWithPhysicalPackage.");
  }
  return true;
}

// Name is the value the rest of the model is tied to: GetStorageSystemByName compares it exactly,
// and hosted elements copy it into SystemName. For the name "A1" the InstanceID becomes
// "LUMIVANE:StorageSystem:A1" and the ElementName "Lumivane Storage Array - A1". A change to how
// Name is set must therefore be matched by the callers that look systems up.
void Resource::InitStorageSystemInstance(LUMIVANE_StorageSystem* system, const std::string& name) {
  LUMIVANE_TRACE("cimple::Resource::InitStorageSystemInstance");
  system->InstanceID.set(Joined("LUMIVANE:StorageSystem:", name));
  system->Name.set(name);
  // SetSystemKeys copies this text into hosted elements, while InitStorageVolumeInstance writes
  // the same text as a literal. RemoveStorageVolume compares the two, so they have to stay equal
  // or volumes could no longer be matched to their system.
  system->CreationClassName.set("LUMIVANE_StorageSystem");
  system->ElementName.set(Joined("Lumivane Storage Array - ", name));
  // This declares the format of Name to clients; the name passed in is stored without being
  // checked against it.
  system->NameFormat.set("WWN");
  system->OperationalStatus.set({2});
  system->HealthState.set(5);
  system->OtherIdentifyingInfo.set({"Lumivane Storage Name MORE DETAILED"});
  system->IdentifyingDescriptions.set({"Some Identifying Description"});
  system->Dedicated.set({3});
}

// Makes the service and its capabilities, then two associations: one from the service to its
// capabilities, one from the system to the service. For a system "A1" the service is named
// "StorageConfigurationService_A1", which keeps the services of different systems apart.
bool Resource::CreateStorageConfigurationService(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateStorageConfigurationService");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* service = LUMIVANE_StorageConfigurationService::create(true);
  SetSystemKeys(service, system, "LUMIVANE_StorageConfigurationService");
  service->Name.set(Joined("StorageConfigurationService_", ss));
  auto* capabilities = LUMIVANE_StorageConfigurationCapabilities::create(true);
  capabilities->InstanceID.set(Joined("LUMIVANE:StorageConfigurationServiceCap:", ss));
  capabilities->ElementName.set(Joined("StorageConfigurationServiceCapabilities_", ss));
  // These lists are the same for each system. They advertise what a client may ask for, so they
  // should change together with the operations the provider carries out.
  capabilities->SupportedStorageElementTypes.set({2});
  capabilities->SupportedSynchronousActions.set({5, 6});
  capabilities->SupportedStoragePoolFeatures.set({3});
  // Both associations are built while the method still holds the raw pointers. Once the instances
  // are passed to Keep below, the code does not use those pointers again; keep that order when
  // adding another link.
  auto* service_capabilities =
      Linked(&LUMIVANE_StorageConfigurationServiceCapabilities::ManagedElement, service,
             &LUMIVANE_StorageConfigurationServiceCapabilities::Capabilities, capabilities);
  auto* hosted = Linked(&LUMIVANE_HostedStorageConfigurationService::Antecedent, system,
                        &LUMIVANE_HostedStorageConfigurationService::Dependent, service);
  Keep(m_StorageConfigurationServiceMap, service);
  Keep(m_StorageConfigurationCapabilitiesMap, capabilities);
  Keep(m_StorageConfigurationServiceCapabilitiesMap, service_capabilities);
  Keep(m_HostedStorageConfigurationServiceMap, hosted);
  return true;
}

// These capabilities hang directly from the system, with no service in between, so a single
// association is enough. They are separate from the capabilities of the iSCSI configuration
// service, which have their own class and ID prefix.
bool Resource::CreateiSCSICapabilities(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateiSCSICapabilities");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* capabilities = LUMIVANE_iSCSICapabilities::create(true);
  capabilities->InstanceID.set(Joined("LUMIVANE:iSCSICapabilities:", ss));
  capabilities->ElementName.set(Joined("iSCSICapabilities_", ss));
  // Lower and upper bound of the advertised version range, 0 to 255, which is the full span of the
  // 8-bit version field in iSCSI. The minimum must not exceed the maximum.
  capabilities->MinimumSpecificationVersionSupported.set(0);
  capabilities->MaximumSpecificationVersionSupported.set(255);
  capabilities->AuthenticationMethodsSupported.set({2, 4});
  auto* link = Linked(&LUMIVANE_StorageSystemiSCSICapabilities::ManagedElement, system,
                      &LUMIVANE_StorageSystemiSCSICapabilities::Capabilities, capabilities);
  Keep(m_iSCSICapabilitiesMap, capabilities);
  Keep(m_StorageSystemiSCSICapabilitiesMap, link);
  return true;
}

// One capabilities instance is reached by two routes: from the service, and directly from the
// system. A client that starts at either end finds the same settings, so a change to the
// capabilities needs to be made in one place only.
bool Resource::CreateiSCSIConfigurationService(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateiSCSIConfigurationService");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* service = LUMIVANE_iSCSIConfigurationService::create(true);
  SetSystemKeys(service, system, "LUMIVANE_iSCSIConfigurationService");
  service->Name.set(Joined("iSCSIConfigurationService_", ss));
  auto* capabilities = LUMIVANE_iSCSIConfigurationCapabilities::create(true);
  capabilities->InstanceID.set(Joined("LUMIVANE:iSCSIConfigurationServiceCap:", ss));
  capabilities->ElementName.set(Joined("iSCSIConfigurationServiceCapabilities_", ss));
  // Clients are told that they may create protocol endpoints but not nodes.
  capabilities->iSCSIProtocolEndpointCreationSupported.set(true);
  capabilities->iSCSINodeCreationSupported.set(false);
  auto* service_capabilities =
      Linked(&LUMIVANE_iSCSIConfigurationServiceCapabilities::ManagedElement, service,
             &LUMIVANE_iSCSIConfigurationServiceCapabilities::Capabilities, capabilities);
  auto* hosted = Linked(&LUMIVANE_HostediSCSIConfigurationService::Antecedent, system,
                        &LUMIVANE_HostediSCSIConfigurationService::Dependent, service);
  // The second route to the same capabilities, starting at the system instead of the service. It
  // has its own association class and its own map.
  auto* system_capabilities =
      Linked(&LUMIVANE_iSCSIConfigurationStorageSystemCapabilities::ManagedElement, system,
             &LUMIVANE_iSCSIConfigurationStorageSystemCapabilities::Capabilities, capabilities);
  Keep(m_iSCSIConfigurationServiceMap, service);
  Keep(m_iSCSIConfigurationCapabilitiesMap, capabilities);
  Keep(m_iSCSIConfigurationServiceCapabilitiesMap, service_capabilities);
  Keep(m_HostediSCSIConfigurationServiceMap, hosted);
  Keep(m_iSCSIConfigurationStorageSystemCapabilitiesMap, system_capabilities);
  return true;
}

// This service has no capabilities instance of its own here. What clients may do with masking is
// described by CreateProtocolControllerMaskingCapabilites, which attaches its instance to the
// system rather than to this service.
bool Resource::CreateControllerConfigurationService(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateControllerConfigurationService");
  if (!HasSystem(system)) return false;
  auto* service = LUMIVANE_ControllerConfigurationService::create(true);
  SetSystemKeys(service, system, "LUMIVANE_ControllerConfigurationService");
  service->Name.set(Joined("ControllerConfigurationService_", system->Name.value.str()));
  // Copied from Name, so Name has to be set first; the two then show the same text.
  service->ElementName.set(service->Name.value);
  auto* hosted = Linked(&LUMIVANE_HostedControllerConfigurationService::Antecedent, system,
                        &LUMIVANE_HostedControllerConfigurationService::Dependent, service);
  Keep(m_ControllerConfigurationServiceMap, service);
  Keep(m_HostedControllerConfigurationServiceMap, hosted);
  return true;
}

// The association kept here is what GetHardwareIDManagementServiceBySSName searches. A service
// stored without its hosting link could not be found by system name.
bool Resource::CreateStorageHardwareIDManagmentService(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateStorageHardwareIDManagmentService");
  if (!HasSystem(system)) return false;
  auto* service = LUMIVANE_StorageHardwareIDManagementService::create(true);
  SetSystemKeys(service, system, "LUMIVANE_StorageHardwareIDManagementService");
  service->Name.set(Joined("StorageHardwareIDManagementService_", system->Name.value.str()));
  // Takes the text just stored in Name, so the order of these two lines matters.
  service->ElementName.set(service->Name.value);
  auto* hosted = Linked(&LUMIVANE_HostedHardwareIDManagementService::Antecedent, system,
                        &LUMIVANE_HostedHardwareIDManagementService::Dependent, service);
  Keep(m_StorageHardwareIDManagementServiceMap, service);
  Keep(m_HostedHardwareIDManagementServiceMap, hosted);
  return true;
}

// Finds the service through its hosting association: the system at one end is matched by exact
// name and the service at the other end is copied. The caller receives its own copy, so changing
// it does not alter the model. When no system matches, the returned holder is empty and must be
// tested before use.
Single_Instance<LUMIVANE_StorageHardwareIDManagementService> Resource::GetHardwareIDManagementServiceBySSName(
    const std::string& systemName) {
  const LUMIVANE_HostedHardwareIDManagementService* hosted =
      FirstWhere(m_HostedHardwareIDManagementServiceMap, [&](const LUMIVANE_HostedHardwareIDManagementService& h) {
        // Both ends are tested for null first: the system's name is read here, and the service is
        // cloned after the search.
        return h.Antecedent != nullptr && h.Dependent != nullptr && h.Antecedent->Name.value == systemName;
      });
  LogLine(2, kFacilityResource,
          hosted != nullptr ? "StorageHardwareIDManagementServiceInstance instance found for StorageSystem '%s'."
                            : "StorageHardwareIDManagementServiceInstance instance NOT found for StorageSystem '%s'.",
          systemName.c_str());
  return Single_Instance<LUMIVANE_StorageHardwareIDManagementService>(
      hosted == nullptr ? nullptr : CloneAs<LUMIVANE_StorageHardwareIDManagementService>(hosted->Dependent));
}

// Describes how hosts, ports and volumes may be combined into views on this system, and links that
// description to the system. The values are fixed and equal for each system; this method
// advertises the limits and does not enforce them.
bool Resource::CreateProtocolControllerMaskingCapabilites(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateProtocolControllerMaskingCapabilites");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* capabilities = LUMIVANE_MaskingCapabilities::create(true);
  capabilities->InstanceID.set(Joined("LUMIVANE:ControllerMaskingCapabilities:", ss));
  capabilities->ElementName.set(Joined("ControllerMaskingCapabilities_", ss));
  capabilities->ValidHardwareIdTypes.set({5});
  // A client may plan for up to four ports in a view, so raising this number without support
  // behind it would invite requests that cannot be met.
  capabilities->PortsPerView.set(4);
  capabilities->OneHardwareIDPerView.set(false);
  capabilities->ProtocolControllerSupportsCollections.set(false);
  capabilities->ExposePathsSupported.set(true);
  capabilities->MaximumMapCount.set(2);
  // These three flags say what a view may lack when it is created: logical units and targets are
  // required, while initiators may be left out.
  capabilities->SPCAllowsNoLUs.set(false);
  capabilities->SPCAllowsNoTargets.set(false);
  capabilities->SPCAllowsNoInitiators.set(true);
  auto* link = Linked(&LUMIVANE_ControllerMaskingCapabilities::ManagedElement, system,
                      &LUMIVANE_ControllerMaskingCapabilities::Capabilities, capabilities);
  Keep(m_MaskingCapabilitiesMap, capabilities);
  Keep(m_ControllerMaskingCapabilitiesMap, link);
  return true;
}

// Publishes one setting per system with the full list of client types, rather than one setting per
// type. The InstanceID is built from the system name alone, so a second setting for the same
// system would need a different ID scheme.
bool Resource::CreateStorageClientSettingData(const LUMIVANE_StorageSystem* system) {
  LUMIVANE_TRACE("cimple::Resource::CreateStorageClientSettingData");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* setting = LUMIVANE_StorageClientSettingData::create(true);
  setting->InstanceID.set(Joined("LUMIVANE:StorageClientSettingData:", ss));
  setting->ElementName.set(Joined("StorageClientSettingData_", ss));
  setting->ClientTypes.set({2, 3, 4, 5, 7, 9, 14, 15, 32768});
  auto* link = Linked(&LUMIVANE_StorageSystemClientSettingData::ManagedElement, system,
                      &LUMIVANE_StorageSystemClientSettingData::SettingData, setting);
  Keep(m_StorageClientSettingDataMap, setting);
  Keep(m_StorageSystemClientSettingDataMap, link);
  return true;
}

// The DeviceID is derived from the system name alone, so the scheme allows one port per system:
// two calls for "A1" would both yield "LUMIVANE:EthernetPort:A1". The address is stored as given,
// without a check of its format. No association is built here; the port points to its system
// through the properties SetSystemKeys copies.
bool Resource::CreateEthernetPort(const LUMIVANE_StorageSystem* system, const std::string& permanentAddress) {
  LUMIVANE_TRACE("cimple::Resource::CreateEthernetPort");
  if (!HasSystem(system)) return false;
  const std::string& ss = system->Name.value.str();
  auto* port = LUMIVANE_EthernetPort::create(true);
  SetSystemKeys(port, system, "LUMIVANE_EthernetPort");
  port->DeviceID.set(Joined("LUMIVANE:EthernetPort:", ss));
  port->ElementName.set(Joined("EthernetPort_", ss));
  port->PermanentAddress.set(permanentAddress);
  port->OperationalStatus.set({2});
  port->Status.set("OK");
  Keep(m_EthernetPortMap, port);
  return true;
}

// Links the system to the one software identity shared by all systems, which
// CreateSoftwareIdentity must have put into m_SoftwareIdentity beforehand. The result is true
// whether or not the map took the new association.
bool Resource::AssociateStorageSystemWithSoftware(const LUMIVANE_StorageSystem* system) {
  // The map keeps one association per system across passes; a second insert is refused.
  Keep(m_InstalledSoftwareIdentityMap, Linked(&LUMIVANE_InstalledSoftwareIdentity::System, system,
                                              &LUMIVANE_InstalledSoftwareIdentity::InstalledSoftware,
                                              m_SoftwareIdentity.get()));
  return true;
}

// Here the shared package is the Antecedent and the system the Dependent, the reverse of the
// hosting associations above, where the system is the Antecedent. CreatePhysicalPackage has to
// have run first.
bool Resource::AssociateStorageSystemWithPhysicalPackage(const LUMIVANE_StorageSystem* system) {
  Keep(m_StorageSystemPackageMap, Linked(&LUMIVANE_StorageSystemPackage::Antecedent, m_PhysicalPackage.get(),
                                         &LUMIVANE_StorageSystemPackage::Dependent, system));
  return true;
}

// The instance is held directly by the Resource and not in a map, as there is one for the whole
// provider. Calling this again replaces the earlier instance, so pointers taken from the holder
// before that must not be kept.
bool Resource::CreateSMIAgentSoftware() {
  m_SMIAgentSoftware.reset(LUMIVANE_SMIAgentSoftware::create(true));
  // A borrowed pointer for filling in the properties; the holder keeps ownership.
  LUMIVANE_SMIAgentSoftware* agent = m_SMIAgentSoftware.get();
  agent->InstanceID.set("LUMIVANE:1.0");
  agent->Name.set("Lumivane SMI-S Agent");
  agent->VersionString.set("1.0");
  agent->Manufacturer.set(kCompanyShortName);
  agent->Classifications.set({5});
  return true;
}

// Must run before the first storage system is added, since AssociateStorageSystemWithSoftware
// reads the holder that is filled here.
bool Resource::CreateSoftwareIdentity() {
  m_SoftwareIdentity.reset(LUMIVANE_SoftwareIdentity::create(true));
  LUMIVANE_SoftwareIdentity* software = m_SoftwareIdentity.get();
  software->InstanceID.set("LUMIVANE:iscsi");
  software->Caption.set("LUMIVANE_SoftwareIdentity");
  software->Description.set("LUMIVANE_SoftwareIdentity");
  // The release is stated twice, as text here and as the numbers 5 and 8 in the next two lines.
  // Nothing derives one from the other, so a new release means changing all three.
  software->VersionString.set("Lumivane Service Release 5.8");
  software->MajorVersion.set(5);
  software->MinorVersion.set(8);
  software->Manufacturer.set(kCompanyFullName);
  return true;
}

// Creates three instances that belong together: the package, the product, and the association that
// makes the package a component of the product. The package is then also linked to each storage
// system by AssociateStorageSystemWithPhysicalPackage.
bool Resource::CreatePhysicalPackage() {
  m_PhysicalPackage.reset(LUMIVANE_PhysicalPackage::create(true));
  LUMIVANE_PhysicalPackage* package = m_PhysicalPackage.get();
  package->Tag.set("LUMIVANE:Marrowgate:Service1");
  package->CreationClassName.set("LUMIVANE_PhysicalPackage");
  package->Caption.set("LUMIVANE_PhysicalPackage");
  package->Description.set("LUMIVANE_PhysicalPackage");
  package->PackageType.set(1);
  package->OtherPackageType.set(kProductFamily);
  package->Model.set(kProductEdition);
  package->Manufacturer.set(kCompanyFullName);
  package->SerialNumber.set("N/A");
  package->PartNumber.set("N/A");

  m_Product.reset(LUMIVANE_Product::create(true));
  LUMIVANE_Product* product = m_Product.get();
  product->Name.set("LUMIVANE:Product:Marrowgate");
  product->IdentifyingNumber.set("N/A");
  product->Vendor.set(kCompanyFullName);
  // Version is a key of the class: without it the product's path would be incomplete.
  product->Version.set(kProductVersion);
  product->Caption.set("LUMIVANE_Product");
  product->Description.set("LUMIVANE_Product");
  product->ElementName.set("LumivaneMarrowgate");

  // Comes last because it needs both ends: the product is the whole and the package the part.
  // Calling the method again replaces all three holders, so the link is rebuilt with them.
  m_ProductPhysicalComponent.reset(Linked(&LUMIVANE_ProductPhysicalComponent::GroupComponent, product,
                                          &LUMIVANE_ProductPhysicalComponent::PartComponent, package));
  return true;
}

}  // namespace cimple
