/*
 * Answers requests for storage systems from the resource's map and, on loading, asks for the
 * refresh thread to be started. Both read operations hold the read side of the refresh lock until
 * the map has produced its result.
 */
#include "cim_provider/classes/providers/LUMIVANE_StorageSystem_Provider.h"

#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {

// Reports OK in both cases, so a thread that was not started here does not make the load fail.
int32_t LUMIVANE_StorageSystem_Provider::load() {
  if (GlobalResource().StartRefreshThread()) {
    LogLine(2, kFacilityProvider, "LUMIVANE_StorageSystem_Provider::load(): Refresh thread started successfully.");
  } else {
    LogLine(2, kFacilityProvider,
            "LUMIVANE_StorageSystem_Provider::load(): Starting Refresh not started. Possibly it is already active.");
  }
  return STATUS_OK;
}

int32_t LUMIVANE_StorageSystem_Provider::get_instance(const LUMIVANE_StorageSystem* model,
                                                      LUMIVANE_StorageSystem*& instance) {
  TraceEnter(__FILE__, __LINE__, "cimple::LUMIVANE_StorageSystem_Provider::get_instance");
  Resource& resource = GlobalResource();
  // This line and the one after the guard bracket the wait for the lock: a long gap between them
  // in the log is time spent waiting.
  LogLine(3, kFacilityProvider, "LUMIVANE_StorageSystem_Provider::get_instance()--before mutex\n");
  RefreshLockReadGuard guard(&resource.m_RefreshLock);
  LogLine(3, kFacilityProvider, "LUMIVANE_StorageSystem_Provider::get_instance()--after mutex\n");
  // The guard outlives this call, so the map is not read while a writer holds the lock.
  return resource.m_StorageSystemMap.get_instance(model, instance);
}

int32_t LUMIVANE_StorageSystem_Provider::enum_instances(const LUMIVANE_StorageSystem* model,
                                                        Enum_Instances_Handler<LUMIVANE_StorageSystem>* handler) {
  TraceEnter(__FILE__, __LINE__, "cimple::LUMIVANE_StorageSystem_Provider::enum_instances");
  Resource& resource = GlobalResource();
  LogLine(3, kFacilityProvider, "LUMIVANE_StorageSystem_Provider::enum_instances()--before mutex\n");
  RefreshLockReadGuard guard(&resource.m_RefreshLock);
  LogLine(3, kFacilityProvider, "LUMIVANE_StorageSystem_Provider::enum_instances()--after mutex\n");
  // The handler is passed on with the read lock held, so a slow enumeration holds up writers for
  // its whole length.
  return resource.m_StorageSystemMap.enum_instances(model, handler);
}

}  // namespace cimple
