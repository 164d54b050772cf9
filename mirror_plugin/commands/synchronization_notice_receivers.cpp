// The receivers of the synchronisation source's notices to the node it synchronizes: the
// synchronisation is about to start, a region to zero for the clearing, and the changed
// synchronisation delay and traffic share.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/commands/receiver_regions.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// Handles four control commands that a partner node sends around a synchronisation, each answered
// with a partner result code or, for a failed clearing, with SCSI sense data. The pre-start notice
// moves this node into the synchronizing state: it stops the old progress polling, sets up change
// tracking, may take a partial snapshot, then publishes the new status and polls the requester.
// The clearing writes zeros over a region in steps and may shut this node down when the storage
// fails. The delay and traffic share notices take one number from the CDB and hand it to a setter.
constexpr uint16_t kEventClearRegionFailed = 790;
constexpr uint32_t kSnapshotTaskMask = 13;
constexpr uint32_t kErrorBusy = 170;
constexpr uint32_t kErrorNoSyncId = 1287;
constexpr char kPartialName[] = "Partial snapshot";
constexpr char kPartialDescription[] =
    "It has been created to isolate synchronized data in a separate snapshot.";
constexpr uint8_t kSenseKeyMediumError = 0x03;
// Additional sense code 0x04 is the standard's "logical unit not ready"; the clearing reports it
// when the write call itself fails and so leaves no sense to pass on.
constexpr uint8_t kAscClearDeviceNotReady = 0x04;

}  // namespace

// The order matters: whatever can refuse the start (tracking, stored progress, snapshot) runs
// before the status changes, so a refusal returns without this node announcing itself as
// synchronizing.
uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationPreStartNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SynchronizationPreStartNotify";
  FunctionTracer trace(kName);
  // Held as a reader until the return, because the partner pointers collected below are used right
  // up to the last call.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // A non-zero field marks a restart, which suppresses the tracking reset, the clearing of page
  // progress and the partial snapshot.
  const bool restart = receiver::CdbField(*command, 6, 8) != 0;
  // Polling left from an earlier run ends before the state it reports on is rebuilt; the last line
  // starts it anew for this requester.
  StopThreadSyncProgressPolling();
  const bool both_synchronous =
      node_type() == SYNCH_MIRROR && requester->GetNodeType() == SYNCH_MIRROR;
  // Depends on the requester's type, not this node's: a fresh start from an asynchronous replica
  // resets the tracking, while a restart from the same replica does not.
  const bool reset = requester->GetNodeType() == ASYNCH_REPLICA && !restart;
  if (const uint32_t tracking = EnableTracking(both_synchronous, reset); tracking != 0) {
    return tracking;
  }
  if (node_type() == ASYNCH_REPLICA && !restart && change_tracker != nullptr) {
    // The whole copy replaces what the shipped pages brought: the replicator must not resume
    // its next journal at the count of pages this node took before.
    if (const uint32_t cleared = change_tracker->ClearPagesProgress(); cleared != 0) {
      return cleared;
    }
  }
  const uint32_t state = tracker_state.load();
  if ((state == 1 || state == 2) && requester->GetNodeType() == SYNCH_MIRROR && !restart) {
    // A partial snapshot keeps what this node had before the synchronisation changes it.
    if (FindSnapshotTask(kSnapshotTaskMask, true) != 0) return kErrorBusy;
    const uint32_t sync_id = GetNextSyncSnapshotId();
    // Zero is not a usable id, so it ends the start here.
    if (sync_id == 0) return kErrorNoSyncId;
    uint32_t made = 0;
    // Where the storage supports snapshots, only a replica takes one; a synchronous mirror leaves
    // made at 0 and goes on. Without that support the change tracker takes it, if there is one.
    if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
      if (node_type() == ASYNCH_REPLICA) {
        uint32_t internal_id = 0;
        made = m_StorageDevice.CreateSnapshot(0, 1, kPartialName, kPartialDescription, sync_id, 1,
                                              0, &internal_id,
                                              static_cast<uint64_t>(std::time(nullptr)), 0, 0, 0,
                                              0);
      }
    } else if (change_tracker != nullptr) {
      uint8_t id[8];
      // The tracker's id is eight bytes, the sync id and then the number 1, both little-endian:
      // sync id 5 gives 05 00 00 00 01 00 00 00.
      PutLittleEndian(id, sync_id, 4);
      PutLittleEndian(id + 4, 1, 4);
      made = change_tracker->CreateSnapshot(id, sizeof id, 0, kPartialName, kPartialDescription);
    }
    if (made != 0) return made;
  }
  set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  SetSyncPercent(0);
  UpdateHdrStatus(nullptr, 0, true, false);
  const SyncStatusRecord synchronizing{HA_SYNC_STATUS_SYNCHRONIZING, 0, 0, 0, 0};
  for (CHAPartnerNode* partner : partners) {
    // The requester sent this notice, so only the other partners are told.
    if (partner == requester) continue;
    // A partner that cannot be told is only logged; it does not stop the synchronisation.
    if (partner->SendSynchronizationStatusAndProgressNotifyCommand(synchronizing) != 0) {
      LogAlways("%s: Unable to send a notification to the '%s' partner node!", kName,
                partner->Name());
    }
  }
  // A polling thread that cannot start must not reach the synchronizer as success: this node
  // would stay synchronizing with nothing to end it.
  return RunThreadSyncProgressPolling(requester);
}

// Checks the record and its range first, then writes zeros step by step. Refusals of the request's
// form return a partner result; range and storage failures return kSetStatus with sense data built
// into the command.
uint32_t CHADevice::OnScsiOp_CustomControl_Clear(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_Clear";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // The length must match exactly before the data is read as a record: the first block in 8 bytes,
  // then the block count in 4, little-endian.
  if (receiver::Length(*command) != kRegionRecordSize) return kPartnerResultBadLength;
  const uint8_t* region = receiver::Data(*command);
  const uint64_t first = LittleEndian(region, 8);
  const uint32_t blocks = static_cast<uint32_t>(LittleEndian(region + 8, 4));
  const uint32_t block_size = StorageBlockSize();
  uint64_t capacity = 0;
  // The region is the partner's: one that leaves the device is refused before any write.
  if (!receiver::RegionWithinStorage(m_StorageDevice, first, blocks, &capacity)) {
    LogAlways("%s: The region of %u blocks at %" PRIu64 " lies outside the %" PRIu64
              " blocks of the device!",
              kName, blocks, first, capacity);
    // Illegal request with 0x21 is the standard's "logical block address out of range".
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
    return receiver::kSetStatus;
  }
  const uint32_t step_blocks = receiver::RegionStepBlocks(block_size);
  // One buffer serves every step, so it needs no more than the smaller of region and step: 10
  // blocks of 512 bytes with a larger step take 5120 bytes. The trailing parentheses zero it, and
  // the cast widens the count before the multiplication.
  std::unique_ptr<uint8_t[]> zeros_buffer(
      new (std::nothrow) uint8_t[static_cast<size_t>(std::min(blocks, step_blocks)) * block_size]());
  if (blocks != 0 && zeros_buffer == nullptr) {
    LogAlways("%s: EXITing with failure, unable to allocate a data buffer to execute the request!",
              kName);
    return kPartnerResultFailed;
  }
  // These starting values already mean success, so a region for which no step runs is answered as
  // cleared.
  uint32_t error = 0;
  uint8_t scsi_status = ssc::kScsiGood;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  receiver::ForEachRegionStep(first, blocks, block_size, [&](uint64_t lba, uint32_t count) {
    error = m_StorageDevice.SendReadWriteSscCommand(lba, count, block_size, zeros_buffer.get(),
                                                    count * block_size, &scsi_status, sense, true);
    // False reports a failed step. The captured error, status and sense are what the code below
    // judges the whole region by.
    return error == 0 && scsi_status == ssc::kScsiGood;
  });
  if (error == 0 && scsi_status == ssc::kScsiGood) return kPartnerResultSuccess;
  LogAlways("%s: EXITing with failure, unable to zero out the storage area (error: %d, SCSI "
            "status: %u)!",
            kName, static_cast<int>(error), static_cast<uint32_t>(scsi_status));
  bool shut_down = false;
  // A failed call shuts an active node down whatever the cause; a SCSI failure does so only for a
  // medium error. Other sense, such as an illegal request, is just passed back.
  if (error != 0) {
    SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscClearDeviceNotReady, 0);
    shut_down = get_is_node_active();
  } else {
    // In fixed-format sense the key is the low four bits of byte 2, with the code and its
    // qualifier in bytes 12 and 13: a byte 2 of 0x83 would yield key 3.
    SscPort_BuildErrorSense(command, sense[2] & 0x0F, sense[12], sense[13]);
    shut_down = (sense[2] & 0x0F) == kSenseKeyMediumError && get_is_node_active();
  }
  if (shut_down) {
    ReportEventA(kEventClearRegionFailed, {TargetName()});
    ShutdownCurrentNode(true, true, nullptr, true);
  }
  return receiver::kSetStatus;
}

// Answers success once the setter has been called; the version is the only thing that can refuse
// the notice.
uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationDelayChangedNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SynchronizationDelayChangedNotify";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const uint32_t delay = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  LogDetail("%s: The synchronization delay value is set to %d ms", kName, static_cast<int>(delay));
  SetSynchronizationDelay(delay, false);
  return kPartnerResultSuccess;
}

// Works as the delay notice does, with the field read as a percentage and logged before it is
// applied.
uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationTrafficShareChangedNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] =
      "CHADevice::OnScsiOp_CustomControl_SynchronizationTrafficShareChangedNotify";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const uint32_t percent = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  LogDetail("%s: The synchronization traffic share value will set to %d%%", kName,
            static_cast<int>(percent));
  SetSynchronizationTrafficShare(percent, false);
  return kPartnerResultSuccess;
}

}  // namespace duplane
