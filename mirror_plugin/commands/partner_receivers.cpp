// The receivers' table by command code, and the receivers of a partner that shuts itself down
// and of a partner that asks this node to synchronize it; the other receivers have files by
// what they are about.
#include <algorithm>
#include <cstdint>
#include <string>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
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

// Upper bound in bytes for one copy request. StartSynchronizationOf divides it by the storage's
// block size, so the request length is handed on in blocks: 512 blocks of 512 bytes, or 64 blocks
// of 4096 bytes.
constexpr uint32_t kSyncRequestBytes = 262144;
// Sense key NOT READY. OnScsiOp_CustomControl_SynchronizationRequest sends it when the
// synchronisation is impossible only for the moment, so that the requester can tell this from a
// plain failure.
constexpr uint8_t kSenseNotReady = 0x02;
constexpr uint8_t kAscNotReadyToReadyChange = 0x08;

}  // namespace

// Picks the receiver for one command code and hands its result back unchanged. That matters for
// receiver::kSetStatus, which tells the dispatch to leave the command alone and so must not be
// turned into another value here. Nothing is checked or locked at this level: version, length,
// sender and partner_lock are left to the receiver. A new command code needs its own case, or it
// ends in the default branch.
uint32_t CHADevice::RunPartnerReceiver(uint8_t code, ssc::LUMIVANE_SCSI_COMMAND* command) {
  switch (code) {
    case COMMAND_HA_IS_DEVICE_READY:
      return OnScsiOp_CustomControl_IsDeviceReady(command);
    case COMMAND_HA_CHECK_BACKWARD_CONNECTION:
      return OnScsiOp_CustomControl_CheckBackwardConnection(command);
    case COMMAND_HA_HB_PING:
      return OnScsiOp_CustomControl_HeartbeatPing(command);
    case COMMAND_HA_HB_PING_SHUTDOWN:
      return OnScsiOp_CustomControl_HeartbeatPingShutdown(command);
    case COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY:
      return OnScsiOp_CustomControl_RestoreNotify(command);
    case COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST:
      return OnScsiOp_CustomControl_SynchronizationStatusAndProgressRequest(command);
    case COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST:
      return OnScsiOp_CustomControl_PartnerSynchronizationStatusAndProgressRequest(command);
    case COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST:
      return OnScsiOp_CustomControl_PartnerSynchronizationStatusesRequest(command);
    case COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY:
      return OnScsiOp_CustomControl_SynchronizationStatusAndProgressNotify(command);
    case COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY:
      return OnScsiOp_CustomControl_SynchronizationPreStartNotify(command);
    case COMMAND_HA_CLEAR:
      return OnScsiOp_CustomControl_Clear(command);
    case COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY:
      return OnScsiOp_CustomControl_SynchronizationDelayChangedNotify(command);
    case COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY:
      return OnScsiOp_CustomControl_SynchronizationTrafficShareChangedNotify(command);
    case COMMAND_HA_DIST_CRIT_SECTION_CMD:
      return OnScsiOp_CustomControl_DistCritSectionCommand(command);
    case COMMAND_HA_DIST_SWMR_CMD:
      return OnScsiOp_CustomControl_DistSWMRCommand(command);
    case COMMAND_HA_PARTNER_NODE_VERSION_REQUEST:
      return OnScsiOp_CustomControl_PartnerNodeVersionRequest(command);
    case COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE:
      return OnScsiOp_CustomControl_CheckSyncTypeAvailable(command);
    case COMMAND_HA_ONE_TIME_AUTH_REQUEST:
      return OnScsiOp_CustomControl_OneTimeAuthRequest(command);
    case COMMAND_HA_PARTNER_CHAP_SETTINGS:
      return OnScsiOp_CustomControl_PartnerChapSettings(command);
    case COMMAND_HA_GET_PARTNER_NODE_INFO:
      return OnScsiOp_CustomControl_GetPartnerNodeInfo(command);
    case COMMAND_HA_RESERVATION_REGISTER_SESSION:
      return OnScsiOp_CustomControl_ResRegisterSession(command);
    case COMMAND_HA_RESERVATION_UNREGISTER_SESSION:
      return OnScsiOp_CustomControl_ResUnregisterSession(command);
    case COMMAND_HA_RESERVATION_REQUEST:
      return OnScsiOp_CustomControl_ResRequest(command);
    case COMMAND_HA_IMPORT_RESERVATION_REQUEST:
      return OnScsiOp_CustomControl_ImportResRequest(command);
    case COMMAND_HA_IMPORT_VAAI_CAW_REQUEST:
      return OnScsiOp_CustomControl_ImportVaaiCAWRequest(command);
    case COMMAND_HA_ABANDONED_NOTIFY:
      return OnScsiOp_CustomControl_AbandonedNotification(command);
    case COMMAND_HA_RESERVE_DISK_CAPACITY:
      return OnScsiOp_CustomControl_ReserveRequest(command);
    case COMMAND_HA_DISK_RESIZE:
      return OnScsiOp_CustomControl_ResizeRequest(command);
    case COMMAND_HA_GET_DISK_INFO:
      return OnScsiOp_CustomControl_GetDiskInfo(command);
    case COMMAND_HA_RESET_LUN_NOTIFY:
      return OnScsiOp_CustomControl_ResetLunNotify(command);
    // Shares one receiver with the bitmap update, told apart by the flag. With true, the receiver
    // expects the failed-write record, marks the region whatever the record's mark field would
    // say, and shuts the named partner down.
    case COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY:
      return OnScsiOp_CustomControl_PartnerRegionNotice(command, true);
    // With false, the record's mark field decides whether the region is marked or cleared, and the
    // partner's state stays as it is. A clear is skipped while a local write to the region is in
    // flight.
    case COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE:
      return OnScsiOp_CustomControl_PartnerRegionNotice(command, false);
    case COMMAND_HA_PARTNER_RESTORE:
      return OnScsiOp_CustomControl_PartnerRestore(command);
    case COMMAND_HA_SET_UNIT_ATTENTION:
      return OnScsiOp_CustomControl_SetUnitAttention(command);
    case COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER:
      return OnScsiOp_CustomControl_RetransmissionClientTrafficOnOffForPartner(command);
    case COMMAND_HA_GET_VSS_INFO:
      return OnScsiOp_CustomControl_GetVssInfo(command);
    case COMMAND_HA_DIST_CAW_CONTROL:
      return OnScsiOp_CustomControl_DistCAWControl(command);
    case COMMAND_HA_GET_SNAPSHOTS_LIST:
      return OnScsiOp_CustomControl_GetSnapshotsList(command);
    case COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST:
      return OnScsiOp_CustomControl_PartnerNetInterfacesRequest(command);
    case COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST:
      return OnScsiOp_CustomControl_PartnerNetControlInterfacesRequest(command);
    case COMMAND_HA_KESTRIN_MOUNT:
      return OnScsiOp_CustomControl_KestrinMount(command);
    case COMMAND_HA_CONTROL_CLIENT_TRAFFIC:
      return OnScsiOp_CustomControl_ControlClientTraffic(command);
    case COMMAND_HA_CREATE_SNAPSHOT:
      return OnScsiOp_CustomControl_CreateSnapshot(command);
    case COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY:
      return OnScsiOp_CustomControl_LastSynchronousSnapshotIdNotify(command);
    case COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS:
      return OnScsiOp_CustomControl_DeleteSnapshotsWithExceptions(command);
    case COMMAND_HA_DELETE_TARGET_DEVICES:
      return OnScsiOp_CustomControl_DeleteTargetDevices(command);
    case COMMAND_HA_LOG_PAGE_METADATA:
      return OnScsiOp_CustomControl_ReplicatePage(command);
    case COMMAND_HA_LOG_RECORD_PAYLOAD:
      return OnScsiOp_CustomControl_ReplicatePayload(command);
    case COMMAND_HA_LOG_PAGES_COUNT:
      return OnScsiOp_CustomControl_PagesCount(command);
    case COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT:
      return OnScsiOp_CustomControl_DeleteSyncSnapshot(command);
    case COMMAND_HA_GET_ASYNC_TASK_STATUS:
      return OnScsiOp_CustomControl_GetAsyncTaskStatus(command);
    case COMMAND_HA_GET_BOOL_FLAG_VALUE:
      return OnScsiOp_CustomControl_GetBoolFlagValue(command);
    case COMMAND_HA_TRACKER_MOUNT:
      return OnScsiOp_CustomControl_TrackerMount(command);
    case COMMAND_HA_POPULATE_TOKEN_INIT:
      return OnScsiOp_CustomControl_PopulateTokenInit(command);
    case COMMAND_HA_POPULATE_TOKEN_EXEC:
      return OnScsiOp_CustomControl_PopulateTokenExec(command);
    case COMMAND_HA_RECEIVE_ROD_TOKEN_INFO:
      return OnScsiOp_CustomControl_ReceiveRodTokenInfo(command);
    case COMMAND_HA_COPY_ABORT_OPERATION:
      return OnScsiOp_CustomControl_CopyAbortOperation(command);
    case COMMAND_HA_FORWARD_CLIENT_SCSI:
      return OnScsiOp_CustomControl_ForwardClientScsi(command);
    case COMMAND_HA_CALC_MD5_HASH:
      return OnScsiOp_CustomControl_CalcMD5Hash(command);
    case COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY:
      return OnScsiOp_CustomControl_ShutdownNotify(command);
    case COMMAND_HA_SYNCHRONIZATION_REQUEST:
      return OnScsiOp_CustomControl_SynchronizationRequest(command);
    case COMMAND_HA_ADD_PARTNER_REQUEST:
      return OnScsiOp_CustomControl_AddPartnerRequest(command);
    case COMMAND_HA_REMOVE_PARTNER:
      return OnScsiOp_CustomControl_RemovePartner(command);
    case COMMAND_HA_PARTNER_NOTIFICATION:
      return OnScsiOp_PartnerNotification(command);
    case COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP:
      return OnScsiOp_CustomControl_GetNodeMajorityOwnership(command);
    case COMMAND_HA_SET_FAILOVER_CONF_TYPE:
      return OnScsiOp_CustomControl_SetFailoverConfType(command);
    case COMMAND_HA_PREPARE_BEFORE_SNAPSHOT:
      return OnScsiOp_CustomControl_PrepareBeforeSnapshot(command);
    case COMMAND_HA_CHANGE_SNAPSHOT_METADATA:
      return OnScsiOp_CustomControl_ChangeSnapshotMetaData(command);
    case COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY:
      return OnScsiOp_CustomControl_Alua_TargetPortGroup_AccessState_Changed_Notify(command);
    // A code without a receiver is answered with a failure, not with success, so the sender can't
    // take the command as carried out.
    default:
      LogAlways("%s: The receiver of %s is not available on this node.",
                "CHADevice::RunPartnerReceiver", GetPartnerCommandName(code));
      return kPartnerResultFailed;
  }
}

// Takes the stopping node from the session's initiator name and not from the command's data, so a
// sender can report only its own stop. A sender that isn't among the partners is denied before the
// version is looked at.
uint32_t CHADevice::OnScsiOp_CustomControl_ShutdownNotify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ShutdownNotify");
  // Held until the method returns, on each path, because `requester` is looked up in the partner
  // list and used after that. Releasing it earlier would leave the pointer without the lock it was
  // found under.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  // The failed-write notice passes true here, since there another node reports the partner as out.
  requester->ShutdownNode(false);  // its own notice that it stops
  UpdateHdrStatus(requester, 0, false, false);
  return kPartnerResultSuccess;
}

// Makes this node the source of a copy to the partner that asks. The steps run in a fixed order:
// identify the requester, settle type and snapshot if a replica takes part, make sure this node
// may serve as source, prepare a replica requester, then start. Each step can end the request. The
// answer is success, a partner result code, or receiver::kSetStatus with NOT READY sense for "try
// again later".
uint32_t CHADevice::OnScsiOp_CustomControl_SynchronizationRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SynchronizationRequest";
  FunctionTracer trace(kName);
  // Covers the whole request, including StartSynchronizationOf, which calls into the requester's
  // node object.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (DecodePartnerControlCdb(command->m_Cdb)->version != 1) {
    return kPartnerResultVersionNotSupported;
  }
  // The parameter field holds the type in CDB byte 6, the restart value in byte 7 and the snapshot
  // ID in bytes 10 to 13, little-endian: 78 56 34 12 reads as 0x12345678. Bytes 8 and 9 aren't
  // read here.
  const uint32_t type = static_cast<uint32_t>(receiver::CdbField(*command, 6, 1));
  const uint32_t restart = static_cast<uint32_t>(receiver::CdbField(*command, 7, 1));
  const uint32_t last_snapshot = static_cast<uint32_t>(receiver::CdbField(*command, 10, 4));
  LogAlways("%s: The partner %s has requested the %u synchronization type.", kName,
            requester->Name(), type);
  // Only the log line depends on the type. The ID itself is passed on to the later steps for each
  // type.
  if (type == HA_SYNC_TYPE_SNAPSHOT || type == HA_SYNC_TYPE_FULL_SNAPSHOT) {
    LogAlways("%s: The last snapshot ID is 0x%x.", kName, last_snapshot);
  }
  // Working copies that ChooseReplicaSynchronization may overwrite. From here on, the steps below
  // must use these and not `type` and `last_snapshot`, which keep what the requester asked for.
  uint32_t sync_type = type, last_id = last_snapshot;
  const bool replica_requester = requester->GetNodeType() == ASYNCH_REPLICA;
  // One replica on either side is enough for the choice; between two nodes that aren't replicas,
  // the requested type stands.
  if (node_type() == ASYNCH_REPLICA || replica_requester) {
    // Zero means go on. Any other value is already the answer to the partner and is returned as it
    // is; the same holds for the two prepare steps below.
    if (const uint32_t chosen =
            ChooseReplicaSynchronization(kName, replica_requester, &sync_type, &last_id);
        chosen != 0) {
      return chosen;
    }
  }
  // Three exclusive cases. A replica source is prepared and skips both the synchronised check and
  // the lost-marks check; those apply only to a node of another type. The preparation needs
  // `last_id` as the choice above left it, so it can't move ahead of that choice.
  if (node_type() == ASYNCH_REPLICA) {
    if (const uint32_t prepared = PrepareReplicaAsSource(kName, last_id); prepared != 0) {
      return prepared;
    }
  } else if (get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) {
    // A node that is itself out of step would hand its outdated blocks to the requester as good
    // ones, so not even a full copy is taken from it.
    LogAlways("%s: Unable to start a synchronization, the local node is not synchronized!", kName);
    return kPartnerResultFailed;
  } else if (requester->MarksLost() && sync_type != HA_SYNC_TYPE_FULL) {
    // Writes the requester missed lie past what this node's bitmap holds: synchronised from
    // it, the requester would count itself in step without them. Not now: another partner
    // that holds them is asked at the next attempt, or a full copy is.
    LogAlways("%s: The writes the partner %s missed are not all marked here; only a full "
              "synchronisation is taken from this node.",
              kName, requester->Name());
    // The sense has to be in the command before receiver::kSetStatus is returned, because the
    // dispatch adds nothing to the command on that result.
    SscPort_BuildErrorSense(command, kSenseNotReady, kAscNotReadyToReadyChange, 0);
    return receiver::kSetStatus;
  }
  // Placed after the refusals above, so a request turned down there leaves the replica requester
  // unprepared.
  if (replica_requester) {
    if (const uint32_t prepared = PrepareReplicaRequester(kName, requester, restart);
        prepared != 0) {
      return prepared;
    }
  }
  // Returns an operating-system error code, not a partner result, so the switch below has to
  // translate it before anything goes back to the partner.
  const uint32_t started = StartSynchronizationOf(kName, requester, sync_type, last_id, restart);
  switch (started) {
    case os::kErrorSuccess:
      return kPartnerResultSuccess;
    // Both codes get the same answer as the lost-marks refusal above: NOT READY sense with the
    // status set here.
    case os::kErrorNotReady:
    case os::kErrorAlreadyExists:
      // The requester's sender reads NOT READY as "not now" (21).
      SscPort_BuildErrorSense(command, kSenseNotReady, kAscNotReadyToReadyChange, 0);
      return receiver::kSetStatus;
    // Also reached with os::kErrorInvalidData, when the storage or device size is unknown.
    default:
      // Any other refusal must not reach the requester as a started synchronisation.
      LogAlways("%s: Unable to start a synchronization of '%s', error code %u!", kName,
                requester->Name(), started);
      return kPartnerResultFailed;
  }
}

// Works out the block range and request size, then lets the requester's node object run the copy
// from this node's storage. The range is the whole device for each type; `type` and
// `last_snapshot` are only passed through. `method` is the caller's name for the log lines. The
// caller must hold partner_lock, as `requester` comes from the partner list.
uint32_t CHADevice::StartSynchronizationOf(const char* method, CHAPartnerNode* requester,
                                           uint32_t type, uint32_t last_snapshot,
                                           uint32_t restart) {
  uint64_t blocks = 0;
  uint32_t block_size = 0, physical = 0, provisioning = 0, zeros = 0;
  // A block size of zero has to be caught here, since the request size below is a division by it.
  // The other three values are filled by the call but not used.
  if (m_StorageDevice.GetSizeEx(&blocks, &block_size, &physical, &provisioning, &zeros) != 0 ||
      blocks == 0 || block_size == 0) {
    LogAlways("%s: Unable to start a synchronization, the storage size is unknown!", method);
    return os::kErrorInvalidData;
  }
  // The range is the device this node serves, not its storage: a reserve gives the storage room
  // past the device's end, and a copy there is refused by every partner (whatever its size), so
  // a whole-range run over the storage would fail at its end each time, for ever.
  m_StorageLock.enter_reader();
  // With 2,100,000 storage blocks and a device of 2,097,152, the copy covers 2,097,152 blocks. If
  // the storage is the smaller one, its size sets the limit, so the copy never reads past its end.
  const uint64_t served = std::min(blocks, m_ullCapacityInBlocks);
  // The lock guards only the read of the capacity; it is let go before the copy starts, so that
  // Synchronize doesn't run under it.
  m_StorageLock.release_reader();
  // `blocks` is known to be nonzero here, so this catches a device capacity of zero. Without it,
  // `served - 1` would wrap to the largest 64-bit value and the range would have no sensible end.
  if (served == 0) {
    LogAlways("%s: Unable to start a synchronization, the device size is unknown!", method);
    return os::kErrorInvalidData;
  }
  // Both ends are inclusive: 2,097,152 served blocks give the range 0 to 2,097,151.
  const uint64_t first = 0, last = served - 1;
  // m_BlocksBarrier is the same barrier that the bitmap-update receiver asks about writes in
  // flight before it clears a region. `first` and `last` are passed by address and live only until
  // this method returns.
  return requester->Synchronize(type, last_snapshot, &m_StorageDevice, &m_BlocksBarrier, &first,
                                &last, kSyncRequestBytes / block_size, block_size, restart);
}

}  // namespace duplane
