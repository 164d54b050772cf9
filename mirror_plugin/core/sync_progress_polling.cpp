// The node that a partner synchronizes follows that synchronisation from its side: every poll
// period of the link pacing (a second unless the module's settings change it) it asks the
// synchronizer how far it has come, keeps the answer as its own state and passes it on
// to its other partners. A synchronisation that ends synchronized restores this node from the
// synchronizer; any other end shuts the node down, so that a node whose synchronisation was lost
// never stays active on a stale copy (a replica asks its synchronizer to start again).
#include <cstdint>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kPollRun[] = "CHADevice::RunThreadSyncProgressPolling";
constexpr char kPollThread[] = "CHADevice::ThreadSyncProgressPolling";
constexpr uint32_t kRestartWaitMs = 5000;
constexpr size_t kPollingStack = 1048576;
constexpr uint16_t IDS_EVENT_HA_DEVICE_SYNCHONIZATION_STARTED = 787;
constexpr uint16_t IDS_EVENT_HA_DEVICE_SYNCHONIZATION_COMPLETE_SUCCESSFULLY = 788;
constexpr uint16_t IDS_EVENT_HA_DEVICE_SYNCHONIZATION_FAILED = 789;
constexpr uint16_t IDS_EVENT_HA_DEVICE_RESTORE_FAILED = 793;
// The synchronizer's answers that mean "not now" to a replica's new request.
bool AskAgainLater(uint32_t result) {
  return result == os::kErrorNotReady || result == os::kErrorFunctionFailed ||
         result == os::kErrorUnsupportedType;
}

}  // namespace

uint32_t CHADevice::RunThreadSyncProgressPolling(CHAPartnerNode* synchronizer) {
  FunctionTracer tracer(kPollRun);
  LogDetail("%s: Params(p_pPartnerNode = 0x%p)", kPollRun, static_cast<void*>(synchronizer));
  if (polling_worker_.IsRunning()) {
    LogAlways("%s: Thread already exist (m_hThreadSyncProgressPolling = 0x%p)!", kPollRun,
              static_cast<void*>(&polling_worker_));
    return os::kErrorInvalidHandle;
  }
  const std::string name = synchronizer->Name();
  const uint32_t started = polling_worker_.Start(
      "sync progress polling", [this, name] { return ThreadSyncProgressPolling(name); },
      os::kErrorInvalidHandle, kPollingStack);
  if (started != 0) {
    LogAlways("%s: CreateThread() failed, error code %d!", kPollRun, static_cast<int>(started));
  }
  return started;
}

void CHADevice::StopThreadSyncProgressPolling() {
  polling_worker_.Stop("CHADevice::StopThreadSyncProgressPolling");
}

bool CHADevice::IsSyncProgressPollingActive() { return polling_worker_.IsRunning(); }

uint32_t CHADevice::SyncProgressPollingResult() const { return polling_worker_.ExitCode(); }

uint32_t CHADevice::ThreadSyncProgressPolling(const std::string& synchronizer) {
  FunctionTracer tracer(kPollThread);
  LogDetail("%s: Params(Partner Name: %s) ENTERed", kPollThread, synchronizer.c_str());
  ReportEventA(IDS_EVENT_HA_DEVICE_SYNCHONIZATION_STARTED, {TargetName(), synchronizer});
  bool failed = false;
  uint32_t result = PollSynchronizer(synchronizer, &failed);
  if (result == os::kErrorSuccess) {
    result = RestoreFromSynchronizer(synchronizer, &failed);
    if (result == os::kErrorSuccess) {
      LogAlways("%s: Returned %u(0x%x)!", kPollThread, result, result);
      return result;
    }
  }
  if (failed) {
    ReportEventA(IDS_EVENT_HA_DEVICE_SYNCHONIZATION_FAILED, {TargetName(), synchronizer});
    SetSyncType(HA_SYNC_TYPE_NONE);
    set_sync_status(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    SetSyncPercent(0);
    SetSynchronizationElapsedTimeInSec(0);
    SetSynchronizationEstimatedTimeInSec(0);
    UpdateHdrStatus(nullptr, 0, true, false);
  }
  result = ShutDownAfterLostSynchronization(synchronizer, result);
  LogAlways("%s: Returned %u(0x%x)!", kPollThread, result, result);
  return result;
}

bool CHADevice::AwaitLinkToSynchronizer(const std::string& name) {
  // The synchronizer's notice came over its own link: this node's link to it may still be
  // logging in (the synchronizer's target was not there at its first try), and the first
  // question waits for it a while rather than end the synchronisation it was told of.
  const uint64_t deadline = os::MonotonicMilliseconds() + LinkLoginGraceMilliseconds();
  for (;;) {
    // Armed before the look: a link that changes after it ends the wait below.
    LinkChangeWake::Armed link_change(&link_change_wake_);
    {
      // Held for the look only: the wait must let a removal of partners in.
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      CHAPartnerNode* synchronizer = PartnerNamed(name);
      // A synchronizer removed meanwhile is the first question's to report.
      if (synchronizer == nullptr || synchronizer->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
        return true;
      }
    }
    const uint64_t now = os::MonotonicMilliseconds();
    if (now >= deadline) return true;
    LogDetail("%s: The synchronization link to '%s' is not valid yet.", kPollThread, name.c_str());
    if (polling_worker_.StopRequested(static_cast<uint32_t>(deadline - now), &link_change.woken())) {
      return false;
    }
  }
}

uint32_t CHADevice::PollSynchronizer(const std::string& name, bool* failed) {
  if (!AwaitLinkToSynchronizer(name)) {
    *failed = true;
    return os::kErrorCancelled;
  }
  uint32_t wait = 0;
  for (;;) {
    if (polling_worker_.StopRequested(wait)) {
      *failed = true;
      return os::kErrorCancelled;
    }
    wait = CurrentLinkPacing().sync_poll_ms;
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    CHAPartnerNode* synchronizer = PartnerNamed(name);
    if (synchronizer == nullptr) {
      LogAlways("%s: EXITing with failure, partner node %s was not found!", kPollThread,
                name.c_str());
      *failed = true;
      return os::kErrorGenFailure;
    }
    SyncStatusRecord status;
    if (synchronizer->SendSynchronizationStatusAndProgressRequestCommand(&status) != 0) {
      LogAlways("%s: EXITing with failure, unable to retrieve the synchronization status!",
                kPollThread);
      *failed = true;
      return os::kErrorRetry;
    }
    SetSyncType(status.type);
    set_sync_status(status.status);
    SetSyncPercent(status.percent);
    SetSynchronizationElapsedTimeInSec(status.elapsed_seconds);
    SetSynchronizationEstimatedTimeInSec(status.estimated_seconds);
    if (status.status == HA_SYNC_STATUS_SYNCHRONIZED) UpdateHdrStatus(nullptr, 1, true, false);
    PassOnProgress(synchronizer, status);
    if (status.status == HA_SYNC_STATUS_SYNCHRONIZING) continue;
    // A replica is never reported synchronized: its copy is complete at 100 percent.
    if (status.status == HA_SYNC_STATUS_SYNCHRONIZED ||
        (status.percent == 100 && node_type() == ASYNCH_REPLICA)) {
      return os::kErrorSuccess;
    }
    ReportEventA(IDS_EVENT_HA_DEVICE_SYNCHONIZATION_FAILED, {TargetName(), name});
    return os::kErrorRetry;
  }
}

void CHADevice::PassOnProgress(CHAPartnerNode* synchronizer, const SyncStatusRecord& status) {
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner == synchronizer) continue;
    if (!partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false)) {
      LogAlways("%s: Unable to notify the '%s' node. There is no valid connection to the partner.",
                kPollThread, partner->Name());
      continue;
    }
    if (partner->SendSynchronizationStatusAndProgressNotifyCommand(status) != 0) {
      LogAlways("%s: Unable to send the synchronization status notification to the '%s' partner "
                "node!",
                kPollThread, partner->Name());
    }
  }
}

uint32_t CHADevice::RestoreFromSynchronizer(const std::string& name, bool* failed) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* synchronizer = PartnerNamed(name);
  if (synchronizer == nullptr) {
    LogAlways("%s: EXITing with failure, unable to restore the local node, the synchronizer (%s) "
              "has been removed!",
              kPollThread, name.c_str());
    *failed = true;
    return os::kErrorNotFound;
  }
  ReportEventA(IDS_EVENT_HA_DEVICE_SYNCHONIZATION_COMPLETE_SUCCESSFULLY, {TargetName(), name});
  const uint32_t restored = RestoreCurrentNode(synchronizer);
  if (restored != os::kErrorSuccess) {
    ReportEventA(IDS_EVENT_HA_DEVICE_RESTORE_FAILED, {TargetName(), name});
    ShutdownCurrentNode(true, true, nullptr, true);
  }
  return restored;
}

uint32_t CHADevice::ShutDownAfterLostSynchronization(const std::string& name, uint32_t result) {
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    // A node being synchronised took no write: what its partners answer is recorded, and a
    // silent one (the synchronizer stopped a while just as the copy ended) keeps its place.
    for (CHAPartnerNode* partner : m_PartnerNodes) UpdatePartnerSyncStatusWithRetransmission(partner);
    ShutdownCurrentNode(true, true, nullptr, true);
    if (result != os::kErrorRetry) return result;
    CHAPartnerNode* synchronizer = PartnerNamed(name);
    if (synchronizer == nullptr ||
        (node_type() != ASYNCH_REPLICA && synchronizer->GetNodeType() != ASYNCH_REPLICA)) {
      return os::kErrorGenFailure;
    }
  }
  LogAlways("%s: Trying to restart the synchronisation routine.", kPollThread);
  for (;;) {
    uint32_t asked = os::kErrorSuccess;
    {
      // Held for one request only: the wait between two must let a removal of partners in.
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      CHAPartnerNode* synchronizer = PartnerNamed(name);
      if (synchronizer == nullptr) {
        LogAlways("%s: EXITing with failure, partner node %s was removed!", kPollThread,
                  name.c_str());
        return os::kErrorGenFailure;
      }
      const uint8_t type = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0
                               ? HA_SYNC_TYPE_FULL_SNAPSHOT
                               : HA_SYNC_TYPE_FULL;
      asked = synchronizer->SendSynchronizationRequestCommand(type, 0, true);
    }
    if (asked == os::kErrorSuccess) {
      LogAlways("%s: The synchronisation has been restored, we may exit.", kPollThread);
      return result;
    }
    if (!AskAgainLater(asked)) {
      LogAlways("%s: The synchronisation request has been rejected by the remote node, so there "
                "is no sense to continue.",
                kPollThread);
      return os::kErrorGenFailure;
    }
    if (polling_worker_.StopRequested(kRestartWaitMs)) return os::kErrorCancelled;
  }
}

}  // namespace duplane
