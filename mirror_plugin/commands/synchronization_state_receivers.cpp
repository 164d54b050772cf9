// The receivers of the synchronisation's state between the nodes: how this node sees the
// requester's synchronisation and its own, the statuses its header records, and the progress
// that the synchronisation source reports of the requester's synchronisation.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"

namespace duplane {
namespace {

constexpr char kSyncStatusChild[] = "sync_status";

// The progress record's size for `version`, 0 for a version the receivers do not know.
size_t SyncStatusSize(uint16_t version) {
  switch (version) {
    case 1:
      return kSyncStatusRecordSizeV1;
    case 2:
      return kSyncStatusRecordSizeV2;
    default:
      return 0;
  }
}

void PutSyncStatus(uint8_t* answer, uint16_t version, const SyncStatusRecord& record) {
  const std::vector<uint8_t> bytes = EncodeSyncStatusRecord(version, record);
  std::copy(bytes.begin(), bytes.end(), answer);
}

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationStatusAndProgressRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_SynchronizationStatusAndProgressRequest");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  const size_t size = SyncStatusSize(version);
  if (size == 0) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != size) return kPartnerResultBadLength;
  // "Synchronized" renews the requester's word that it is in the mirror
  // (CHADevice::AskOverduePartners): noted before the status is read, so that a count-out after
  // the reading, which reads the words given once it has changed the status, finds it.
  requester->NoteWordGiven();
  PutSyncStatus(receiver::Data(*command), version,
                {SynchronizerViewOf(requester), requester->GetSyncPercent(),
                 requester->GetSyncType(), requester->GetSyncElapsedTimeInSec(),
                 requester->GetSyncEstimatedTimeInSec()});
  return kPartnerResultSuccess;
}

uint32_t CHADevice::SynchronizerViewOf(CHAPartnerNode* partner) {
  const uint32_t status = partner->GetSyncStatus();
  // A partner asks this node, its synchronizer, how far its synchronisation has come. A node
  // started again after a kill runs none towards it, yet may hold the partner's own word
  // "synchronizing" (taken when their link came up): echoed back, that word kept the partner
  // waiting for a copy nobody made, and made every node refuse to synchronize it. The clearing
  // and the as-is declaration run on threads of the device, not of the partner.
  if (status == HA_SYNC_STATUS_SYNCHRONIZING && !partner->IsSynchronizationRunning() &&
      !IsClearSyncRunning() && !IsSyncAfterCreationRunning()) {
    return HA_SYNC_STATUS_NOT_SYNCHRONIZED;
  }
  return status;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerSynchronizationStatusAndProgressRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace(
      "CHADevice::OnScsiOp_CustomControl_PartnerSynchronizationStatusAndProgressRequest");
  const uint16_t version = receiver::Version(*command);
  const size_t size = SyncStatusSize(version);
  if (size == 0) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != size) return kPartnerResultBadLength;
  PutSyncStatus(receiver::Data(*command), version,
                {get_sync_status(), GetSyncPercent(), GetSyncType(), GetSyncElapsedTimeInSec(),
                 GetSyncEstimatedTimeInSec()});
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerSynchronizationStatusesRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PartnerSynchronizationStatusesRequest");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != 12) return kPartnerResultBadLength;
  if (!header_) return kPartnerResultAccessDenied;
  CountingCriticalSectionGuard hold(&header_->lock());
  HeaderNodeRef requester = header_->GetNamedNode(receiver::SenderName(*command).c_str(), true);
  if (requester.empty()) return kPartnerResultAccessDenied;
  HeaderNodeRef own = header_->GetNamedNode(kLocalNodeName, true);
  uint8_t* answer = receiver::Data(*command);
  PutLittleEndian(answer, requester.GetOrAddChild(kSyncStatusChild).GetNumber(), 4);
  PutLittleEndian(answer + 4, own.empty() ? 0 : own.GetOrAddChild(kSyncStatusChild).GetNumber(),
                  4);
  PutLittleEndian(answer + 8, node_correct_shutdown_.load() ? 1 : 0, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationStatusAndProgressNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_SynchronizationStatusAndProgressNotify");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  const size_t size = SyncStatusSize(version);
  if (size == 0) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != size) return kPartnerResultBadLength;
  const SyncStatusRecord reported = DecodeSyncStatusRecord(version, receiver::Data(*command));
  if (reported.status == HA_SYNC_STATUS_SYNCHRONIZED && !requester->TakesOwnWordOfInStep()) {
    LogAlways("%s: The partner '%s' reports itself synchronized, but it was given up and nobody "
              "has synchronized it since: it stays not synchronized.",
              "CHADevice::OnScsiOp_CustomControl_SynchronizationStatusAndProgressNotify",
              requester->Name());
    return kPartnerResultSuccess;
  }
  if (reported.status == HA_SYNC_STATUS_SYNCHRONIZED &&
      CountsOutWordOfInStepPastOwnWrites(requester)) {
    return kPartnerResultSuccess;
  }
  // The synchronisation thread towards the requester lets the notices through once its start
  // is prepared.
  MRSW_Lock& guard = requester->GetStartSynchronizationGuard();
  guard.enter_reader();
  requester->SetSyncStatus(reported.status);
  if (requester->GetSyncStatus() != reported.status) {
    UpdateHdrStatus(requester, reported.status == HA_SYNC_STATUS_SYNCHRONIZED ? 1 : 0, true,
                    false);
  }
  requester->SetSyncType(reported.type);
  requester->SetSyncPercent(reported.percent);
  if (version == 2) {
    requester->SetSyncElapsedTimeInSec(reported.elapsed_seconds);
    requester->SetSyncEstimatedTimeInSec(reported.estimated_seconds);
  }
  guard.release_reader();
  return kPartnerResultSuccess;
}

}  // namespace duplane
