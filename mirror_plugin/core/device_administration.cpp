// The device's small administration services: the failover configuration type told to every
// partner, the primary mirror, the node-majority vote, the change tracker's switch, the
// synchronisation's timing figures, the auto-synchronisation priority, and the last and next
// synchronous snapshot ids.
#include <algorithm>
#include <cinttypes>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_descriptors.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/sync_snapshot_id.h"
#include "mirror_plugin/core/sync_time_sums.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint16_t kEventTrackerEnabled = 803;
constexpr uint16_t kEventTrackerDisabled = 804;
constexpr uint16_t kEventTrackerPurged = 805;
// EnableTracking returns this when a reset is asked while the tracker is not in the stopped state.
constexpr uint32_t kTrackerNotStopped = 6643;

const char* NameOrEmpty(const CHAPartnerNode* partner) {
  return partner != nullptr ? partner->Name() : "empty";
}

}  // namespace

// Draws until the value is neither 0, nor 0xFFFFFFFF, nor in `taken`: with 5 taken, the draws 0,
// 5, 9 give 9. Since the loop rejects 0, a returned 0 can only mean that `random` failed.
uint32_t DrawSyncSnapshotId(const std::function<bool(uint32_t*)>& random,
                            const std::vector<uint32_t>& taken) {
  uint32_t id = 0;
  do {
    if (!random(&id)) return 0;
  } while (id == 0 || id == 0xFFFFFFFFu ||
           std::find(taken.begin(), taken.end(), id) != taken.end());
  return id;
}

// Tells the partners first and changes this node last, so a refusal by any partner leaves the
// local type as it was. The partner list stays read-locked throughout, which keeps the pointers
// collected in `told` usable for the way back.
uint32_t CHADevice::SetFailoverConfigType(uint32_t type) {
  static const char kName[] = "CHADevice::SetFailoverConfigType";
  FunctionTracer trace(kName);
  if (type > HA_FAILOVER_NODE_MAJORITY) {
    LogAlways("%s: Unsupported failover configuration type(%u)!", kName, type);
    return os::kErrorUnsupportedType;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  // Read before anything is sent: this is the value the partners already told are given again
  // after a failure.
  const uint32_t old_type = failover_type_.load();
  std::vector<CHAPartnerNode*> told;
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if ((partner->GetNodeType() & (SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE)) == 0) continue;
    const uint32_t sent = partner->SendSetFailoverConfTypeCommand(static_cast<uint8_t>(type));
    if (sent == os::kErrorSuccess) {
      told.push_back(partner);
      continue;
    }
    LogAlways("%s: SendSetFailoverConfTypeCommand() failed, error code 0x%x!", kName, sent);
    // The partners already told go back, so that the mirror keeps one failover mode.
    for (CHAPartnerNode* back : told) {
      // A partner that cannot be set back is only logged, and the loop goes on, so that the
      // remaining ones still return to the old type.
      if (back->SendSetFailoverConfTypeCommand(static_cast<uint8_t>(old_type)) !=
          os::kErrorSuccess) {
        LogAlways("%s: Partner '%s' could not be set back to failover type %u!", kName,
                  back->Name(), old_type);
      }
    }
    return os::kErrorFunctionFailed;
  }
  // The header keeps the type for the next start where the device has one.
  if (!header_) {
    failover_type_ = type;
    return os::kErrorSuccess;
  }
  return WriteLocalParameter("failover_conf", type, &failover_type_);
}

// Changes this node's value in memory alone: no partner is told and the header is not written,
// unlike SetFailoverConfigType.
uint32_t CHADevice::SetFailoverConfigTypeLocal(uint32_t type) {
  if (type > HA_FAILOVER_NODE_MAJORITY) {
    LogAlways("%s: Unsupported failover configuration type(%u)!",
              "CHADevice::SetFailoverConfigTypeLocal", type);
    return os::kErrorUnsupportedType;
  }
  failover_type_ = type;
  return os::kErrorSuccess;
}

// Returns the lowest priority number among the header's synchronous nodes. Synchronous nodes at 2
// and 1 beside an asynchronous one at 0 give 1. 0xFFFFFFFF stands for no answer: no header, a
// failed listing, or no synchronous node.
uint32_t CHADevice::PrimaryMirror() {
  uint32_t primary = 0xFFFFFFFFu;
  if (!header_) return primary;
  CountingCriticalSectionGuard hold(&header_->lock());
  HeaderNodeList nodes;
  if (header_->ListNodes(nodes, true) != 0) return primary;
  for (HeaderNodeRef& node : nodes) {
    const uint32_t priority = node.GetChild("priority").GetNumber();
    if (node.GetChild("type").GetNumber() == SYNCH_MIRROR) primary = std::min(primary, priority);
  }
  return primary;
}

// Grants this node's single vote to the first partner that asks. The holder may ask again and
// still gets true; every other partner gets false until ResetNodeMajorityOwnership clears the
// owner. Test and assignment share one lock, so two partners asking at once cannot both win.
bool CHADevice::SetNodeMajorityOwnership(CHAPartnerNode* partner) {
  static const char kName[] = "CHADevice::SetNodeMajorityOwnership";
  CountingCriticalSectionGuard hold(&node_majority_lock_);
  if (node_majority_owner_ == nullptr) {
    node_majority_owner_ = partner;
    LogAlways("%s: Partner node '%s' has got node majority ownership of current node '%s'.", kName,
              partner->Name(), TargetName().c_str());
    return true;
  }
  if (node_majority_owner_ == partner) {
    LogAlways("%s: Partner node '%s' already has node majority ownership of current node '%s'.",
              kName, partner->Name(), TargetName().c_str());
    return true;
  }
  LogAlways("%s: Partner node '%s' hasn't got node majority ownership of current node '%s' "
            "because another partner node '%s' already has.",
            kName, partner->Name(), TargetName().c_str(), node_majority_owner_->Name());
  return false;
}

void CHADevice::ResetNodeMajorityOwnership(CHAPartnerNode* partner) {
  CountingCriticalSectionGuard hold(&node_majority_lock_);
  // A named partner can give up only its own vote: if A holds it, a reset for B changes nothing.
  // Null clears the vote whoever holds it.
  if (partner != nullptr && partner != node_majority_owner_) return;
  LogAlways("%s: Partner node '%s' node majority ownership has been reseted by '%s' partner for "
            "current node %s.",
            "CHADevice::ResetNodeMajorityOwnership", NameOrEmpty(node_majority_owner_),
            NameOrEmpty(partner), TargetName().c_str());
  node_majority_owner_ = nullptr;
}

void CHADevice::PartnerShutDown(CHAPartnerNode* partner) {
  // Frees the vote if the partner that went away held it; otherwise no other partner could obtain
  // it. In the other failover modes the owner is left alone.
  if (failover_type_.load() == HA_FAILOVER_NODE_MAJORITY) ResetNodeMajorityOwnership(partner);
  PassOnWritesOfGonePartner(partner);
  PassOnResizeOfGonePartner(partner);
}

// Gives the change tracker only on an asynchronous replica whose tracker keeps region maps and
// whose storage reports no snapshot support. Callers must expect null in every other case.
CChangedBlockTracker* CHADevice::SyncReadTracker() {
  if (node_type_ != ASYNCH_REPLICA || change_tracker == nullptr || !change_tracker->keeps_region_maps()) return nullptr;
  return m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0 ? nullptr : change_tracker;
}

// Runs in the fixed order stop, purge, start, because a purge needs a stopped tracker. Disable
// with reset therefore stops and purges in one call, and enable with reset purges a stopped
// tracker and then starts it. Enable with reset on a running tracker is refused. Each step that
// fails ends the call, and the steps before it stay done.
uint32_t CHADevice::EnableTracking(bool enable, bool reset) {
  static const char kName[] = "CHADevice::EnableTracking";
  FunctionTracer trace(kName);
  const uint32_t state = tracker_state.load();
  // State 1 is running and 2 is stopped. In any other state, or without a tracker, the request
  // counts as done and nothing changes.
  if (change_tracker == nullptr || (state != 1 && state != 2)) return os::kErrorSuccess;
  if (!enable) {
    if (const uint32_t stopped = change_tracker->Suspend(); stopped != os::kErrorSuccess) {
      LogAlways("%s: Unable to stop the tracker (%d).", kName, static_cast<int>(stopped));
      return stopped;
    }
    tracker_state = 2;
    ReportEventA(kEventTrackerDisabled, {TargetName()});
  }
  if (reset) {
    // Loaded again rather than taken from `state`: a tracker that was running at entry (1) may
    // just have been stopped above (2), and the purge is then allowed.
    if (tracker_state.load() != 2) {
      LogAlways("%s: Unable to reset the tracker: it must be stopped before this call.", kName);
      return kTrackerNotStopped;
    }
    if (const uint32_t purged = change_tracker->Purge();
        purged != os::kErrorSuccess) {
      LogAlways("%s: Unable to reset the tracker (%d).", kName, static_cast<int>(purged));
      return purged;
    }
    ReportEventA(kEventTrackerPurged, {TargetName()});
  }
  if (enable) {
    if (const uint32_t started = change_tracker->Resume(); started != os::kErrorSuccess) {
      LogAlways("%s: Unable to start the tracker (%d).", kName, static_cast<int>(started));
      return started;
    }
    // The state moves only after Resume succeeded, so a failed start leaves it at 2 and the call
    // can be repeated.
    tracker_state = 1;
    ReportEventA(kEventTrackerEnabled, {TargetName()});
  }
  return os::kErrorSuccess;
}

// Stores the figures from which the elapsed and estimated times are computed afresh at each query,
// so the clock needs no updates between two progress reports.
void CHADevice::SetClearSyncProgress(uint32_t start_ticks, uint64_t units_to_clear,
                                     uint64_t units_processed) {
  clear_sync_start_ = start_ticks;
  units_to_clear_ = units_to_clear;
  units_processed_ = units_processed;
}

uint32_t CHADevice::CalcClearSyncElapsedTimeInSec() const {
  return ClearSyncElapsedSeconds(clear_sync_start_.load(), os::TickCount());
}

uint32_t CHADevice::CalcClearSyncEstimatedTimeInSec() const {
  return ClearSyncEstimatedSeconds(clear_sync_start_.load(), os::TickCount(),
                                   units_to_clear_.load(), units_processed_.load());
}

// Without `save`, or on a device that has no header, the id lives in memory only.
void CHADevice::SetLastSyncSnapshotId(uint32_t sync_id, bool save) {
  if (save && header_) {
    // A failed save puts the old value back; the id is kept in memory all the same.
    header_->GetNamedNode(kLocalNodeName, false).GetOrAddChild("last_sync_snap_id").SetNumber(
        sync_id);
  }
  last_sync_snapshot_id_ = sync_id;
}

void CHADevice::SetAutoSyncPriority(uint32_t priority) {
  LogAlways("%s: Params(p_ulPriority = %u) ENTERed", "CHADevice::SetAutoSyncPriority", priority);
}

// Picks a random id that no listed snapshot carries; 0 means failure. The id is not reserved here:
// a later call avoids it only once a snapshot in the list bears it.
uint32_t CHADevice::GetNextSyncSnapshotId() {
  static const char kName[] = "CHADevice::GetNextSyncSnapshotId";
  std::vector<SnapshotInformation> snapshots;
  // Without the list the draw could not rule out an id already in use, so no id is given at all.
  if (const uint32_t listed = GetSnapshots_i(&snapshots, true, true); listed != os::kErrorSuccess) {
    LogAlways("%s: GetSnapshots_i() failed, error code 0x%x!", kName, listed);
    return 0;
  }
  std::vector<uint32_t> taken;
  for (const SnapshotInformation& snapshot : snapshots) taken.push_back(uint32_t{snapshot.sync_id});  // by value: the record is packed
  const uint32_t id = DrawSyncSnapshotId(
      [](uint32_t* value) { return os::RandomBytes(value, sizeof *value); }, taken);
  if (id == 0) {
    LogAlways("%s: EXITing with failure, RtlGenRandom() failed!", kName);
    return 0;
  }
  LogDetail("%s: ulNextSnapshotId = 0x%x", kName, id);
  return id;
}

}  // namespace duplane
