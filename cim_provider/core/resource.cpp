/*
 * Builds and tears down the provider's shared state and decides when the CIM server may unload the
 * module. Construction opens the log, loads the configuration, creates the static instances and
 * profiles and finally starts the refresh thread, all under the write lock. Destruction runs the
 * other way: the thread is stopped first, without the lock, and then the model is emptied and the
 * configuration destroyed. ClearMemory serves both ends.
 */
#include "cim_provider/core/resource.h"

#include <cstdio>

#include "cim_provider/core/trace.h"
#include "platform/cim/framework/cimom.h"
#include "platform/cim/framework/time.h"
#include "platform/os/registry.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr size_t kExpansionCapacity = 32767;

}  // namespace

void InitializeLogger() {
  // The folder keeps its "/" separators; the variable of the CIM server's home names it.
  const std::string folder = os::ExpandEnvironmentReferences("%PEGASUS_HOME%/logs/");
  if (folder.empty()) {
    std::printf("%%PEGASUS_HOME%% environment variable is not defined.");
    std::fflush(stdout);
    return;
  }
  // This return, like the one above, leaves g_activeLogger unset, which is why the constructor
  // tests it before setting the configured level.
  if (folder.size() > kExpansionCapacity) return;
  g_activeLogger = &g_logger;
  g_logger.SetLevel(3);
  g_logger.OpenLogFile(folder, "lumivane_smis", "%s-%04d%02d%02d-%02d%02d%02d.log");
}

Resource::Resource() : m_StopRefresh(std::make_unique<os::Event>(os::EventReset::kManual, false)) {
  InitializeLogger();
  m_Settings = ReadInstallationSettings();
  // Held until the constructor returns, through the pause as well, so a refresh pass or a reader
  // that needs the lock waits for the complete static model.
  RefreshLockWriteGuard guard(&m_RefreshLock);
  LUMIVANE_TRACE("cimple::Resource::Resource");
  ClearMemory(false);
  // The factor is widened first, so the product is computed in 64 bits.
  Time::sleep(uint64_t{m_Settings.startup_pause_ms} * Time::MSEC);

  ConfigurationManager* configuration = ConfigurationManager::GetInstance();
  configuration->Init();
  if (!configuration->IsInitialized()) {
    LogLine(0, kFacilityResource,
            "ConfigurationManager can't be initialized for some reason. SMI-S provider can't be loaded.");
    // The object stays without static instances and without a refresh thread, yet its destructor
    // still runs as usual.
    return;
  }
  // A missing or unreadable file leaves the defaults; the passes then report the server missing.
  configuration->LoadConfigFile();
  if (g_activeLogger != nullptr) g_activeLogger->SetLevel(configuration->GetLogLevel());

  // Has to come before InitServerProfile, which links every profile to this instance.
  CreateSMIAgentSoftware();
  CreateSoftwareIdentity();
  CreatePhysicalPackage();
  InitServerProfile();

  if (StartRefreshThread()) {
    LogLine(0, kFacilityProvider, "Resource::Resource(): Refresh thread started successfully.");
  } else {
    LogLine(0, kFacilityProvider, "Resource::Resource(): Starting Refresh thread failed.");
  }
}

Resource::~Resource() {
  LUMIVANE_TRACE("cimple::Resource::~Resource");
  // Stopping comes before the guard: it waits for a pass in progress, and waiting with the lock
  // held could block both threads for good.
  if (!m_StoppedBeforeUnload) StopBeforeUnload();
  RefreshLockWriteGuard guard(&m_RefreshLock);
  LogLine(2, kFacilityResource, "Resource::~Resource(): Mutex passed sucessfuly.");
  ClearMemory(false);
  ConfigurationManager::DestroyInstance();
}

void Resource::StopBeforeUnload() {
  if (!StopRefreshThread()) LogLine(0, kFacilityProvider, "Stopping Refresh thread failed.");
  // Set even when the stop failed, so the destructor does not try a second time.
  m_StoppedBeforeUnload = true;
}

void Resource::UpdateUnloadPermission() {
  if (m_UpdateObserver.HasActiveSubscriptions()) {
    LogLine(1, kFacilityResource, "Disallow automatic provider unload because we have active subscriptions.");
    cimom::allow_unload(false);
  } else {
    LogLine(1, kFacilityResource, "Allow automatic provider unload because we don't have active subscriptions.");
    cimom::allow_unload(true);
  }
}

void Resource::ClearMemory(bool keepStatic) {
  LUMIVANE_TRACE("cimple::Resource::ClearMemory");
// With `keepStatic` false every listed map is emptied; with true those of kind kStatic are spared.
// The mirrored-device descriptors go in both cases, and the single instances are not touched.
#define LUMIVANE_CLEAR_MAP(Class, member, kind) \
  if ((kind) != kStatic || !keepStatic) member.clear();
  LUMIVANE_RESOURCE_MAPS(LUMIVANE_CLEAR_MAP)
#undef LUMIVANE_CLEAR_MAP
  ClearAllHADeviceAndTargetDescriptors();
}

}  // namespace cimple
