#include "cim_provider/classes/providers/LUMIVANE_ReplicationService_Provider.h"

#include <cstdint>

#include "cim_provider/classes/method_return_value.h"
#include "cim_provider/classes/schema/CIM_LogicalElement.h"
#include "cim_provider/classes/schema/CIM_Synchronized.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageSynchronized.h"
#include "cim_provider/classes/schema/LUMIVANE_StorageVolume.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint16_t kSyncTypeSnapshot = 7;
// The resource's results that the method adds to its own: a source that is no storage volume,
// and a synchronization type it does not take.
constexpr int kNoStorageVolume = 2;
constexpr int kNotSupported = 5;

const Meta_Class* ReplicationServiceClass() { return &LUMIVANE_ReplicationService::static_meta_class; }

// The method's own steps: its internal result, with the outputs set on success.
int TakeReplica(Resource& resource, const Property<uint16_t>& syncType, const CIM_LogicalElement* sourceElement,
                const Property<uint16_t>& waitForCopyState, CIM_LogicalElement*& targetElement,
                CIM_Synchronized*& synchronization) {
  if (syncType.null || syncType.value != kSyncTypeSnapshot) {
    LogLine(0, kFacilityProvider, "Supplied SyncType not supported.");
    return kNotSupported;
  }
  if (sourceElement == nullptr ||
      !is_subclass(&LUMIVANE_StorageVolume::static_meta_class, sourceElement->meta_class)) {
    LogLine(0, kFacilityProvider, "Invalid Lumivane Storage Volume Model supplied.");
    return kNoStorageVolume;
  }
  const auto* source = static_cast<const LUMIVANE_StorageVolume*>(static_cast<const Instance*>(sourceElement));
  const LUMIVANE_StorageVolume* volume = resource.m_StorageVolumesMap.lookup(source);
  if (volume == nullptr) {
    LogLine(0, kFacilityProvider, "Can't find storage volume by given model.");
    return 3;
  }
  uint32_t snapshotID = 0;
  if (const int taken = resource.InitiateVolumeSnapshot(volume, &snapshotID); taken != 0) {
    LogLine(0, kFacilityProvider, "Failed to create snapshot.");
    return taken;
  }
  // The id the device shows after the command is the new snapshot's.
  Single_Instance<LUMIVANE_StorageVolume> snapshot;
  Single_Instance<LUMIVANE_StorageSynchronized> synchronized;
  const int registered = resource.RegisterVolumeSnapshot(volume, snapshotID, "sEui64Id", &snapshot, &synchronized);
  if (registered != 0 || !snapshot || !synchronized) {
    LogLine(0, kFacilityProvider, "Can't register snapshot volume (res = %d).", registered);
    return registered != 0 ? registered : 1;
  }
  const uint16_t copyState = synchronized->CopyState.value;
  targetElement = CloneAs<CIM_LogicalElement>(snapshot.get());
  synchronization = CloneAs<CIM_Synchronized>(synchronized.get());
  // A client that names no copy state to wait for takes the snapshot as it is.
  if (!waitForCopyState.null && waitForCopyState.value != copyState) return 1;
  return 0;
}

}  // namespace

int32_t LUMIVANE_ReplicationService_Provider::CreateElementReplica(
    const LUMIVANE_ReplicationService* /*self*/, const Property<String>& /*ElementName*/,
    const Property<uint16_t>& SyncType, const Property<uint16_t>& /*Mode*/, const CIM_LogicalElement* SourceElement,
    const CIM_ServiceAccessPoint* /*SourceAccessPoint*/, CIM_LogicalElement*& TargetElement,
    const CIM_ServiceAccessPoint* /*TargetAccessPoint*/, const Instance* /*ReplicationSettingData*/,
    CIM_ConcreteJob*& /*Job*/, CIM_Synchronized*& Synchronization, const CIM_SettingData* /*TargetSettingGoal*/,
    const CIM_StoragePool* /*TargetPool*/, const Property<uint16_t>& WaitForCopyState,
    Property<uint32_t>& return_value) {
  ProviderTraceEnter(ReplicationServiceClass(), __LINE__, "CreateElementReplica");
  Resource& resource = GlobalResource();
  RefreshLockWriteGuard guard(&resource.m_RefreshLock);
  const int result = TakeReplica(resource, SyncType, SourceElement, WaitForCopyState, TargetElement, Synchronization);
  if (result == 0) {
    return_value.set(0);
    return STATUS_OK;
  }
  SetMethodReturnValue(result, return_value);
  return INVOKE_METHOD_FAILED;
}

}  // namespace cimple
