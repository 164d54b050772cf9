// The device's own synchronisation state in memory: status, percent and type, and whether the
// node serves or has served clients. Each change of the status reports its event.
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

// Any status other than the three named ones gets event 772, so a new status value needs no case
// here to be reported.
uint16_t StatusEvent(uint32_t status) {
  switch (status) {
    case HA_SYNC_STATUS_SYNCHRONIZED: return 773;
    case HA_SYNC_STATUS_SYNCHRONIZING: return 774;
    case HA_SYNC_STATUS_NOT_SYNCHRONIZED: return 775;
    default: return 772;
  }
}

}  // namespace

// A replica never holds SYNCHRONIZED. That value is turned into NOT_SYNCHRONIZED before it is
// compared with the old one, so a replica that is already not synchronized sees no change and
// neither logs nor reports one.
void CHADevice::set_sync_status(uint32_t p_SyncStatus) {
  static constexpr char kMethod[] = "CHADevice::set_sync_status";
  LogDetail("%s: Params(p_SyncStatus = %u) ENTERed for target '%s'.", kMethod, p_SyncStatus,
            own_target_name_.c_str());
  const bool replica = node_type_ == ASYNCH_REPLICA;
  const uint32_t status =
      replica && p_SyncStatus == HA_SYNC_STATUS_SYNCHRONIZED ? HA_SYNC_STATUS_NOT_SYNCHRONIZED
                                                             : p_SyncStatus;
  const uint32_t old = sync_status_.load();
  if (status != old) {
    LogAlways("%s: Event: Device changed own sync status to %u from %u. (target name = '%s')",
              kMethod, status, old, own_target_name_.c_str());
    // Event 775 is left out for a replica, whose NOT_SYNCHRONIZED also stands for a request to be
    // SYNCHRONIZED. Its other changes are reported like those of the other node types.
    if (!(replica && status == HA_SYNC_STATUS_NOT_SYNCHRONIZED)) {
      ReportEventA(StatusEvent(status), {own_target_name_});
    }
    CSyncScheduler& scheduler = CSyncScheduler::Instance();
    // Leaving SYNCHRONIZING gives back the permit this device may hold from the scheduler. A move
    // between two other states does not touch it.
    if (old == HA_SYNC_STATUS_SYNCHRONIZING && scheduler.IsSyncPermitted(this)) {
      scheduler.ResetSyncPermit(this);
    }
  }
  sync_status_ = status;
}

uint32_t CHADevice::get_sync_status() const {
  const uint32_t status = sync_status_.load();
  LogDetail("%s: sync_status = %u", "CHADevice::get_sync_status", status);
  return status;
}

void CHADevice::SetSyncPercent(uint32_t p_ulPercent) {
  // An unchanged percent returns before the trace line, so repeated progress calls do not fill the
  // log.
  if (sync_percent_.load() == p_ulPercent) return;
  LogDetail("%s: Params(p_ulPercent = %u) ENTERed", "CHADevice::SetSyncPercent", p_ulPercent);
  sync_percent_ = p_ulPercent;
}

void CHADevice::SetSyncType(uint32_t p_SyncType) {
  LogDetail("%s: Params(p_SyncType = %u) ENTERed", "CHADevice::SetSyncType", p_SyncType);
  sync_type_ = p_SyncType;
}

void CHADevice::set_is_node_active(bool active) {
  LogDetail("%s: Params(active = %u) ENTERed for target '%s'.", "CHADevice::set_is_node_active",
            active ? 1u : 0u, own_target_name_.c_str());
  // Activation clears the mark of a reported storage failure, before the node shows as active.
  // Deactivation leaves both that mark and the was-active flag as they are.
  if (active) storage_failure_reported_ = false;
  node_active_ = active;
  if (active) set_is_node_was_active();
}

// Sets the flag and has no way to clear it: once the node was active, a later
// set_is_node_active(false) does not undo it.
void CHADevice::set_is_node_was_active() {
  LogDetail("%s: Params(is_node_active = %u) ENTERed", "CHADevice::set_is_node_was_active", 1u);
  node_was_active_ = true;
}

void CHADevice::set_is_node_correct_shutdown(bool value) {
  LogDetail("%s: Params(is_node_correct_shutdown = %u) ENTERed",
            "CHADevice::set_is_node_correct_shutdown", value ? 1u : 0u);
  node_correct_shutdown_ = value;
}

}  // namespace duplane
