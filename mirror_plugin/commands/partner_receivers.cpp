// The receivers of the partner control commands this node answers: a partner that shuts itself
// down, a partner that asks this node to synchronize it, and a synchronizer about to synchronize
// this node; the partner administration's receivers have their own file.
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr uint32_t kSyncRequestBytes = 262144;
// The status a receiver has set itself: the dispatch leaves the command as it is.
constexpr uint32_t kReceiverSetStatus = 1003;
constexpr uint8_t kSenseNotReady = 0x02;
constexpr uint8_t kAscNotReadyToReadyChange = 0x08;

std::string SenderName(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  return session != nullptr && session->InitiatorName != nullptr ? session->InitiatorName : "";
}

uint8_t CdbByte(const ssc::LUMIVANE_SCSI_COMMAND& command, int index) {
  return command.m_Cdb[index];
}

}  // namespace

uint32_t CHADevice::RunPartnerReceiver(uint8_t code, ssc::LUMIVANE_SCSI_COMMAND* command) {
  switch (code) {
    case COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY:
      return OnScsiOp_CustomControl_ShutdownNotify(command);
    case COMMAND_HA_SYNCHRONIZATION_REQUEST:
      return OnScsiOp_CustomControl_SynchronizationRequest(command);
    case COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY:
      return OnScsiOp_CustomControl_SynchronizationPreStartNotify(command);
    case COMMAND_HA_ADD_PARTNER_REQUEST:
      return OnScsiOp_CustomControl_AddPartnerRequest(command);
    case COMMAND_HA_REMOVE_PARTNER:
      return OnScsiOp_CustomControl_RemovePartner(command);
    default:
      LogAlways("%s: The receiver of %s is not available on this node.",
                "CHADevice::RunPartnerReceiver", GetPartnerCommandName(code));
      return kPartnerResultFailed;
  }
}

uint32_t CHADevice::OnScsiOp_CustomControl_ShutdownNotify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ShutdownNotify");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  requester->ShutdownNode();
  UpdateHdrStatus(requester, 0, false, false);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SynchronizationRequest";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  const uint32_t type = CdbByte(*command, 6);
  const uint32_t restart = CdbByte(*command, 7);
  const uint32_t last_snapshot = static_cast<uint32_t>(CdbByte(*command, 10)) |
                                 static_cast<uint32_t>(CdbByte(*command, 11)) << 8 |
                                 static_cast<uint32_t>(CdbByte(*command, 12)) << 16 |
                                 static_cast<uint32_t>(CdbByte(*command, 13)) << 24;
  LogAlways("%s: The partner %s has requested the %u synchronization type.", kName,
            requester->Name(), type);
  if (type == HA_SYNC_TYPE_SNAPSHOT || type == HA_SYNC_TYPE_FULL_SNAPSHOT) {
    LogAlways("%s: The last snapshot ID is 0x%x.", kName, last_snapshot);
  }
  if (node_type() == ASYNCH_REPLICA || requester->GetNodeType() == ASYNCH_REPLICA) {
    // Their synchronisation goes through the change tracker's replication.
    LogAlways("%s: The synchronization of an asynchronous replica is not available on this node.",
              kName);
    return kPartnerResultVersionNotSupported;
  }
  if (get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) {
    LogAlways("%s: Unable to start a synchronization, the local node is not synchronized!", kName);
    return kPartnerResultFailed;
  }
  uint64_t blocks = 0;
  uint32_t block_size = 0, physical = 0, provisioning = 0, zeros = 0;
  if (m_StorageDevice.GetSizeEx(&blocks, &block_size, &physical, &provisioning, &zeros) != 0 ||
      blocks == 0 || block_size == 0) {
    LogAlways("%s: Unable to start a synchronization, the storage size is unknown!", kName);
    return kPartnerResultFailed;
  }
  const uint64_t first = 0, last = blocks - 1;
  const uint32_t started =
      requester->Synchronize(type, last_snapshot, &m_StorageDevice, &m_BlocksBarrier, &first,
                             &last, kSyncRequestBytes / block_size, block_size, restart);
  switch (started) {
    case os::kErrorSuccess:
      return kPartnerResultSuccess;
    case os::kErrorNotReady:
    case os::kErrorAlreadyExists:
      // The requester's sender reads NOT READY as "not now" (21).
      SscPort_BuildErrorSense(command, kSenseNotReady, kAscNotReadyToReadyChange, 0);
      return kReceiverSetStatus;
    default:
      // Any other refusal must not reach the requester as a started synchronisation.
      LogAlways("%s: Unable to start a synchronization of '%s', error code %u!", kName,
                requester->Name(), started);
      return kPartnerResultFailed;
  }
}

uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationPreStartNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SynchronizationPreStartNotify";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  StopThreadSyncProgressPolling();
  const bool both_synchronous =
      node_type() == SYNCH_MIRROR && requester->GetNodeType() == SYNCH_MIRROR;
  const bool restart = DecodePartnerControlCdb(command->m_Cdb)->parameter != 0;
  if (const uint32_t tracking =
          EnableTracking(both_synchronous, requester->GetNodeType() == ASYNCH_REPLICA && !restart);
      tracking != os::kErrorSuccess) {
    return tracking;
  }
  set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  SetSyncPercent(0);
  UpdateHdrStatus(nullptr, 0, true, false);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    if (partner == requester) continue;
    if (partner->SendSynchronizationStatusAndProgressNotifyCommand(
            {HA_SYNC_STATUS_SYNCHRONIZING, 0, 0, 0, 0}) != os::kErrorSuccess) {
      LogAlways("%s: Unable to send a notification to the '%s' partner node!", kName,
                partner->Name());
    }
  }
  return RunThreadSyncProgressPolling(requester);
}

}  // namespace duplane
