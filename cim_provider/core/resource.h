#pragma once

// The resource: the one process-wide object of the provider module, built while the module is
// loaded and destroyed when it is unloaded. It owns the instance model (one map per served class
// and the five single instances), the connection objects of the automation library through
// which the storage server is reached, the refresh thread that rebuilds the model and the
// refresh lock that separates that rebuild from the CIM server's requests.
//
// Threads: the loader's thread constructs and destroys it, the refresh thread runs the passes,
// the CIM server's request threads read the maps. Whoever reads the maps holds m_RefreshLock for
// reading; whoever changes them, or talks to the server (the connection pointers are valid only
// between ConnectToServer and DisconnectFromServer), holds it for writing.

#include <memory>
#include <string>

#include "cim_provider/core/installation_settings.h"
#include "cim_provider/core/refresh_lock.h"
#include "cim_provider/core/resource_maps.h"
#include "cim_provider/core/model_helpers.h"
#include "platform/cim/framework/instance_map.h"
#include "platform/com/ptr.h"

#include "cim_provider/classes/schema/LUMIVANE_PhysicalPackage.h"
#include "cim_provider/classes/schema/LUMIVANE_Product.h"
#include "cim_provider/classes/schema/LUMIVANE_ProductPhysicalComponent.h"
#include "cim_provider/classes/schema/LUMIVANE_SMIAgentSoftware.h"
#include "cim_provider/classes/schema/LUMIVANE_SoftwareIdentity.h"

struct ILumivaneX;
struct ILumivaneServer;

namespace os {
class Event;
class Thread;
}  // namespace os

namespace cimple {

class Resource {
 public:
  // Opens the provider log, pauses for the installation's start-up pause, reads the provider
  // configuration, builds the static part of the model and starts the refresh thread, all while
  // holding the refresh lock for writing; it never connects to the server.
  Resource();
  // Stops the refresh thread (waiting for a pass in progress), then empties the model.
  ~Resource();
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  // Empties the model; with `keepStatic` the registered profiles and their associations, the
  // software associations and the hardware IDs stay. The caller holds the lock for writing.
  void ClearMemory(bool keepStatic);

  // Creates the automation objects and logs in to the configured storage server (CHAP unless
  // the configuration asks for a basic connection); true when the server reports itself
  // connected. Each call is followed by DisconnectFromServer on the same thread, also after a
  // failure, which balances the COM initialisation.
  bool ConnectToServer();
  void DisconnectFromServer();

  // Starts the refresh thread; false, with a line, when one runs already or none can be made.
  bool StartRefreshThread();
  // Tells the thread to stop, ends its pause at once and waits for a pass in progress to end;
  // false, with a line, when no thread runs.
  bool StopRefreshThread();
  // The host's stop before it unmaps the module: stops the refresh thread while no loader's
  // lock is held, which the thread may need; the destructor then finds it stopped.
  void StopBeforeUnload();

  // One refresh pass: connects, builds the storage system and disconnects. The caller holds the
  // lock for writing. False when the server could not be reached.
  bool LoadDataFromLumivaneService();

  // The registered profiles, subprofiles and their associations (the static part); true.
  bool InitServerProfile();
  // The two conformance associations of `system` to the Array profiles.
  void AssociateStorageSystemWithProfiles(const LUMIVANE_StorageSystem* system);
  // One LUMIVANE_ProfileSoftwareIdentity from the agent software to `profile` (a registered
  // profile or subprofile); true.
  bool AssociateAgentSoftwareWithProfile(const Instance* profile);

  // The storage system named `name` with its services, capabilities, client setting data,
  // Ethernet port and associations; true.
  bool AddStorageSystem(std::string name);
  void InitStorageSystemInstance(LUMIVANE_StorageSystem* system, const std::string& name);
  // Each builds its part for `system` and inserts it; false, with a line, for a null system.
  bool CreateStorageConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateiSCSICapabilities(const LUMIVANE_StorageSystem* system);
  bool CreateiSCSIConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateControllerConfigurationService(const LUMIVANE_StorageSystem* system);
  bool CreateStorageHardwareIDManagmentService(const LUMIVANE_StorageSystem* system);
  bool CreateProtocolControllerMaskingCapabilites(const LUMIVANE_StorageSystem* system);
  bool CreateStorageClientSettingData(const LUMIVANE_StorageSystem* system);
  bool CreateEthernetPort(const LUMIVANE_StorageSystem* system, const std::string& permanentAddress);
  bool AssociateStorageSystemWithSoftware(const LUMIVANE_StorageSystem* system);
  bool AssociateStorageSystemWithPhysicalPackage(const LUMIVANE_StorageSystem* system);
  // The single instances; true.
  bool CreateSMIAgentSoftware();
  bool CreateSoftwareIdentity();
  bool CreatePhysicalPackage();

  RefreshLock m_RefreshLock;

#define LUMIVANE_DECLARE_MAP(Class, member, kind) Instance_Map<Class> member;
  LUMIVANE_RESOURCE_MAPS(LUMIVANE_DECLARE_MAP)
#undef LUMIVANE_DECLARE_MAP

  Single_Instance<LUMIVANE_SMIAgentSoftware> m_SMIAgentSoftware;
  Single_Instance<LUMIVANE_SoftwareIdentity> m_SoftwareIdentity;
  Single_Instance<LUMIVANE_PhysicalPackage> m_PhysicalPackage;
  Single_Instance<LUMIVANE_Product> m_Product;
  Single_Instance<LUMIVANE_ProductPhysicalComponent> m_ProductPhysicalComponent;

 private:
  uint32_t RefreshThread();
  // The pause between passes; ends early, with true, when the thread is told to stop.
  bool PauseBetweenPasses();

  com::Ptr<ILumivaneX> m_LumivaneX;
  com::Ptr<ILumivaneServer> m_LumivaneServer;
  std::unique_ptr<os::Thread> m_RefreshThreadHandle;  // null: no thread
  std::unique_ptr<os::Event> m_StopRefresh;
  AtomicCounter m_continue_refresh_thread;
  InstallationSettings m_Settings;
  bool m_StoppedBeforeUnload = false;
};

// The module's one resource.
Resource& GlobalResource();

// Opens the provider log under %PEGASUS_HOME%/logs/ and makes it the active log at level 3.
void InitializeLogger();

}  // namespace cimple
