#pragma once

// The provider of the replication services: served from the model, and CreateElementReplica,
// which takes a snapshot of a volume on the storage server and registers it as a volume of its
// own with its synchronization. Stateless; any thread (the method holds the refresh lock for
// writing for its whole run, the wait for the snapshot included).

#include "cim_provider/classes/providers/map_provider.h"
#include "cim_provider/classes/schema/LUMIVANE_ReplicationService.h"

namespace cimple {

struct LUMIVANE_ReplicationService_Provider
    : Map_Provider<LUMIVANE_ReplicationService, &Resource::m_ReplicationServiceMap> {
  // A snapshot (`SyncType` 7) of `SourceElement` in its own pool: return value 0 with the
  // snapshot volume in `TargetElement` and its LUMIVANE_StorageSynchronized in
  // `Synchronization`; 1 for another `SyncType` (nothing sent); 5 for a source that is no volume
  // of the model; 4 when the server takes no snapshot or it cannot be registered, and when a
  // given `WaitForCopyState` is not the association's CopyState 4 (the outputs are set then).
  // Every failure answers the failed status (130), success the OK status. The other parameters
  // are not read; `Job` is never set.
  int32_t CreateElementReplica(const LUMIVANE_ReplicationService* self, const Property<String>& ElementName,
                               const Property<uint16_t>& SyncType, const Property<uint16_t>& Mode,
                               const CIM_LogicalElement* SourceElement, const CIM_ServiceAccessPoint* SourceAccessPoint,
                               CIM_LogicalElement*& TargetElement, const CIM_ServiceAccessPoint* TargetAccessPoint,
                               const Instance* ReplicationSettingData, CIM_ConcreteJob*& Job,
                               CIM_Synchronized*& Synchronization, const CIM_SettingData* TargetSettingGoal,
                               const CIM_StoragePool* TargetPool, const Property<uint16_t>& WaitForCopyState,
                               Property<uint32_t>& return_value);
};

}  // namespace cimple
