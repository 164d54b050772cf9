// The receivers of a partner's questions and notices about the nodes' state: whether this
// device is ready, whether this node reaches the partner back, the heartbeat ping (answered here
// or relayed to the responder), the heartbeat winner's order to shut down, and a partner that is
// back and synchronized.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint16_t kEventShutdownSyncConnectionFailed = 791;
constexpr uint16_t kEventShutdownStorageTimeout = 798;
constexpr uint16_t kEventShutdownNodeRemoving = 799;
constexpr uint16_t kEventShutdownSnapshotCreationFailed = 800;
constexpr uint16_t kEventShutdownDifferentStatuses = 802;

// The heartbeat shutdown's reasons of a partner's failover decision (it lost this node, or
// found its storage late) and of a partner that counts this node out after a missed write.
constexpr uint8_t kReasonLostConnection = 1, kReasonStorageTimeout = 2, kReasonMissedWrite = 6;

// Whether a request to leave for `reason` is one a partner makes about this node as a node in
// step: one that this node counts out makes it on a state that is no longer true.
bool DecidedAsInStep(uint8_t reason) {
  return reason == kReasonLostConnection || reason == kReasonStorageTimeout ||
         reason == kReasonMissedWrite;
}

// The ping answer's words (versions 2 and 3).
constexpr size_t kPingAnswered = 0, kPingActive = 4, kPingSyncStatus = 8, kPingSyncPartners = 12,
                 kPingAllPartners = 16, kPingDegradationV3 = 20, kPingBitmapV2 = 20,
                 kPingBitmapV3 = 24;

// The event a heartbeat shutdown of `version` reports for `reason` (CDB byte 7, version 3).
uint16_t ShutdownEvent(uint16_t version, uint8_t reason) {
  if (version < 3) return kEventShutdownSyncConnectionFailed;
  switch (reason) {
    case 2:
      return kEventShutdownStorageTimeout;
    case 3:
      return kEventShutdownNodeRemoving;
    case 4:
      return kEventShutdownSnapshotCreationFailed;
    case 5:
    case 6:
      return kEventShutdownDifferentStatuses;
    default:
      return kEventShutdownSyncConnectionFailed;
  }
}

void PutWord(uint8_t* answer, size_t offset, uint32_t value) {
  PutLittleEndian(answer + offset, value, 4);
}

// Whether this node counts `requester` out; when it does not, the requester's word is noted
// given (CHAPartnerNode::NoteWordGiven) before the status is read once more, so that a
// count-out after that reading, which reads the words given once it has changed the status,
// finds this one.
bool CountsOutElseGivesWord(CHAPartnerNode* requester) {
  if (requester->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) return true;
  requester->NoteWordGiven();
  return requester->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED;
}

}  // namespace

bool CHADevice::CanTakeClientTraffic() const {
  return !GetPreStopServiceFlag() && !GetPreCloseDeviceFlag() && !GetPreDetachDeviceFlag() &&
         !GetDeviceClosingFlag() && get_is_node_active();
}

uint32_t CHADevice::OnScsiOp_CustomControl_IsDeviceReady(ssc::LUMIVANE_SCSI_COMMAND*) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_IsDeviceReady");
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_CheckBackwardConnection(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_CheckBackwardConnection");
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint32_t type = static_cast<uint32_t>(receiver::CdbField(*command, 6, 1));
  // A valid link's answer renews the requester's word that it is in the mirror, unless this
  // node counts it out (it would serve on beside this node's writes that it misses, the word
  // never lapsing while its links carry: CHAPartnerNode::ShutdownNode), or the link's last
  // answered probe is not fresh: a probe that hangs keeps the link valid for a command
  // time-out, and a count-out meanwhile would hold the writes for a loss time past its words.
  const bool valid = requester->IsExistValidConnectionToPartner(type, false);
  const bool fresh = valid && requester->AnsweredWithin(type, kFreshLinkMilliseconds);
  const bool no_word = !fresh || CountsOutElseGivesWord(requester);
  PutWord(receiver::Data(*command), 0,
          (valid ? kBackwardLinkValid : 0) | (valid && no_word ? kBackwardGivesNoWord : 0));
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_HeartbeatPing(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_HeartbeatPing";
  FunctionTracer trace(kName);
  const uint16_t version = receiver::Version(*command);
  const size_t size = PingReplySize(version);
  if (size == 0) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != size) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  if (version == 1) {
    PutWord(answer, 0, CanTakeClientTraffic() ? 1 : 0);
    return kPartnerResultSuccess;
  }
  std::fill(answer, answer + size, 0);
  const uint32_t input_bitmap = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  const uint32_t responder = static_cast<uint32_t>(receiver::CdbField(*command, 10, 4));
  LogDetail(version == 2 ? "%s: Responder's priority = %u, Input retransmission bitmap = 0x%X."
                         : "%s: Responder priority = %u, Input retransmission bitmap = 0x%X.",
            kName, responder, input_bitmap);
  uint32_t output_bitmap = 0;
  SetBitUlong(&output_bitmap, priority_, true);
  if (responder == priority_) {
    uint32_t sync_count = 0, heartbeat_count = 0;
    GetCountOfAvailablePartners(kNodesSynchronous, &sync_count, ~0u, &heartbeat_count,
                                version == 3);
    PutWord(answer, kPingActive, CanTakeClientTraffic() ? 1 : 0);
    PutWord(answer, kPingSyncStatus, get_sync_status());
    PutWord(answer, kPingSyncPartners, sync_count);
    PutWord(answer, kPingAllPartners, heartbeat_count);
    if (version == 3) {
      const bool slow = GetIScsiCmdSendTimeout() != 0 && IsExistStorageTaskTimeout();
      NotePerformanceDegradation(slow);
      PutWord(answer, kPingDegradationV3, slow ? 1 : 0);
    }
    PutWord(answer, kPingAnswered, 1);
  } else {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    CHAPartnerNode* found = nullptr;
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetPriority() == responder) {
        found = partner;
        break;
      }
    }
    if (found == nullptr) {
      LogAlways("%s: EXITing with failure(failed), unable to find a partner with the %u priority!",
                kName, responder);
    } else {
      // Asked for a partner's decision, which waits half a time-out in all: the ping relayed
      // here gives up within a quarter of one, so that this node's answer (not reached) comes
      // back before the asker gives up on it. Waited out whole (a send time-out on a cut link),
      // the asker's relay timed out, its abort went unanswered while this thread still waited,
      // and the asker dropped its links to this node: the node between a killed partner and a
      // cut link left the mirror.
      const PartnerCommandBudget relay_budget(GetIScsiCmdSendTimeout() * 250);
      PingReply reply;
      uint32_t returned = 0;
      SendHeartbeatPingCmdWithRetransmission(found, &reply, input_bitmap, &returned);
      output_bitmap |= returned;
      PutWord(answer, kPingAnswered, reply.responded);
      PutWord(answer, kPingActive, reply.active);
      PutWord(answer, kPingSyncPartners, reply.sync_partners);
      PutWord(answer, kPingAllPartners, reply.all_partners);
      if (version == 3) PutWord(answer, kPingDegradationV3, reply.degradation);
      if (reply.responded == 1) PutWord(answer, kPingSyncStatus, reply.sync_status);
    }
  }
  PutWord(answer, version == 2 ? kPingBitmapV2 : kPingBitmapV3, output_bitmap);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_HeartbeatPingShutdown(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_HeartbeatPingShutdown";
  FunctionTracer trace(kName);
  const uint16_t version = receiver::Version(*command);
  if (version < 1 || version > 3) return kPartnerResultVersionNotSupported;
  const bool not_restorable = version >= 2 && receiver::CdbField(*command, 6, 1) != 0;
  const auto reason = static_cast<uint8_t>(receiver::CdbField(*command, 7, 1));
  const uint16_t event = ShutdownEvent(version, reason);
  LogDetail("%s: 'not restorable' flag is %u, shutdown reason code is %u.", kName,
            not_restorable ? 1u : 0u, static_cast<uint32_t>(event));
  if (!not_restorable && node_type() == ASYNCH_REPLICA) return kPartnerResultSuccess;
  if (not_restorable && event == kEventShutdownNodeRemoving &&
      !RemovalNoticeStands(receiver::SenderName(*command), kName)) {
    return kPartnerResultSuccess;
  }
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    const std::string sender = receiver::SenderName(*command);
    CHAPartnerNode* requester = PartnerNamed(sender);
    if (requester == nullptr) return kPartnerResultAccessDenied;
    if (version >= 3 && DecidedAsInStep(reason) && !not_restorable && get_is_node_active() &&
        requester->GetNodeType() == SYNCH_MIRROR &&
        requester->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
      // This node serves and counts the requester out: it holds acknowledged writes the
      // requester lacks, and its leave would have them overwritten by the requester's copy. A
      // requester given up while it could not hear it (frozen, cut off) still decides as a node
      // in step when it comes back: obeyed, it took the nodes in step out one by one. The
      // requester, refused, leaves instead.
      LogAlways("%s: The partner '%s' asks this node to leave (reason %u), but this node serves "
                "and counts that partner out itself: it stays, and the partner is refused.",
                kName, sender.c_str(), unsigned{reason});
      SscPort_BuildErrorSense(command, ssc::kSenseNoSense, kAscAskerCountedOut, 0);
      return receiver::kSetStatus;
    }
    if (get_is_node_active()) {
      if (event == kEventShutdownSnapshotCreationFailed ||
          event == kEventShutdownDifferentStatuses) {
        ReportEventA(event, {TargetName()});
      } else {
        ReportEventA(event, {TargetName(), sender});
      }
    }
    if (not_restorable) StopThreadAutoSync();
    ShutdownCurrentNode(true, true, requester, true);
  }
  if (not_restorable) {
    // The node stays down until the device is closed and created again.
    StopThreadControlCache();
    StopThreadSyncProgressPolling();
    StopThreadAutoSync();
    StopThreadClearSync();
    StopThreadSyncAfterCreation();
    StopWaitEventThread();
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_RestoreNotify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_RestoreNotify");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (!requester->TakesOwnWordOfInStep()) {
    // A restore that began before this node gave the partner up (it was stopped in it) or
    // added it: answered, so that the partner decides nothing about this node, but not taken.
    LogAlways("%s: The partner '%s' reports its restore, but it was given up and nobody has "
              "synchronized it since: it stays not synchronized.",
              "CHADevice::OnScsiOp_CustomControl_RestoreNotify", requester->Name());
    return kPartnerResultSuccess;
  }
  // Synchronised by a node this one counts out, it lacks this node's writes since: taken in
  // step, it served blocks that differ from this node's.
  if (CountsOutWordOfInStepPastOwnWrites(requester)) return kPartnerResultSuccess;
  requester->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  // Brought in step by this node's run, it tells this node last: the others have heard of its
  // restore (or were decided about), and what they sent here alone before lands within the
  // window from now.
  requester->NoteRestoreNoticeAfterRunHere();
  if (failover_type_.load() == 1) ResetNodeMajorityOwnership(nullptr);
  CountingCriticalSectionGuard node_state(&m_ShutdownRestoreLock);
  if (get_is_node_active()) requester->EnableFastSync();
  UpdateHdrStatuses();
  if (!m_bKestrinAutoMount.load()) return kPartnerResultSuccess;
  bool mount = false;
  {
    CountingCriticalSectionGuard pending(&m_KestrinAutoMountLock);
    mount = get_is_node_active();
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() == SYNCH_MIRROR &&
          partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
        mount = false;
      }
    }
    if (mount) m_bKestrinAutoMount = false;
  }
  if (mount) {
    uint64_t task_id = 0;
    uint32_t detail = 0;
    KestrinMountAll(&task_id, &detail);
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
