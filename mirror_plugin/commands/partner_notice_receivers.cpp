// The receivers of a partner's notices about the client traffic it serves: a logical-unit reset
// its client made, a write it could not mirror to another partner, a region that partner's next
// synchronisation must copy, the partner's restore after its initial synchronisation, a unit
// attention for every session, the client-write retransmission through a partner, and the
// shadow-copy service's question whether the storage wants a snapshot.
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/session_texts.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr size_t kRegionPartnerName = 0, kRegionPartnerNameWidth = 260, kRegionFirst = 260,
                 kRegionSectors = 268, kRegionMark = 272;
constexpr uint32_t kVssAnswerSize = 8;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_ResetLunNotify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ResetLunNotify";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (node_type() != SYNCH_MIRROR) {
    LogDetail("%s: The LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION callback has been %s.", kName,
              "completed successfully");
    return kPartnerResultSuccess;
  }
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  const char* target = session != nullptr ? TextOrEmpty(session->TargetName) : "";
  if (reservation_engine_) reservation_engine_->resetLun(target, 0, nullptr);
  std::vector<const char*> excepted;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesSynchronous);
  // The partners' own sessions keep their tasks.
  for (CHAPartnerNode* partner : partners) excepted.push_back(partner->Name());
  excepted.push_back(nullptr);
  const uint32_t aborted = AbortTasksOfOtherSessions(
      target, 0, static_cast<uint8_t>(receiver::CdbField(*command, 6, 1)), excepted.data());
  LogDetail("%s: The LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION callback has been %s.", kName,
            aborted == 0 ? "completed successfully" : "failed");
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerRegionNotice(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                               bool failed_write) {
  FunctionTracer trace(failed_write
                           ? "CHADevice::OnScsiOp_CustomControl_PartnerRemoteWriteFailedNotify"
                           : "CHADevice::OnScsiOp_CustomControl_PartnerSyncBitmapUpdate");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != (failed_write ? kFailedWriteRecordSize : kBitmapUpdateRecordSize)) {
    return kPartnerResultBadLength;
  }
  const uint8_t* record = receiver::Data(*command);
  const auto* name = reinterpret_cast<const char*>(record + kRegionPartnerName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* partner = PartnerNamed(std::string(name, strnlen(name, kRegionPartnerNameWidth)));
  if (partner == nullptr) {
    // A node this one lists no longer (removed here already while the sender still wrote to
    // it) has nothing to mark and gets no write from here. Refused, the notice counted against
    // this node: its sender decided about it and shut down a partner in step.
    LogDetail("%s: The node '%.*s' is no partner (any more): nothing to mark.",
              failed_write ? "CHADevice::OnScsiOp_CustomControl_PartnerRemoteWriteFailedNotify"
                           : "CHADevice::OnScsiOp_CustomControl_PartnerSyncBitmapUpdate",
              static_cast<int>(strnlen(name, kRegionPartnerNameWidth)), name);
    return kPartnerResultSuccess;
  }
  if (node_type() != SYNCH_MIRROR) return kPartnerResultSuccess;
  const uint32_t sectors = static_cast<uint32_t>(LittleEndian(record + kRegionSectors, 4));
  const uint64_t first = LittleEndian(record + kRegionFirst, 8);
  const bool mark = failed_write || LittleEndian(record + kRegionMark, 4) != 0;
  if (!mark && m_BlocksBarrier.Intersects(first, sectors)) {
    // The partner took a copy of these blocks from its synchroniser, but a write of this node
    // to them is still in flight: it was marked for the partner and may have reached the
    // synchroniser only after the copy was read. The mark stays, and the blocks go to the
    // partner once more rather than never.
    LogDetail("%s: The region (0x%" PRIx64 ", %u) is not cleared for the partner '%s': a write "
              "to it is in flight.",
              "CHADevice::OnScsiOp_CustomControl_PartnerSyncBitmapUpdate", first, sectors,
              partner->Name());
    return kPartnerResultSuccess;
  }
  // A failed-write notice of no range only tells that the partner is out.
  if (sectors != 0 || !failed_write) partner->MarkSyncStorageRegion(first, sectors, mark);
  if (failed_write) {
    const bool was_in_step = partner->GetSyncStatus() != HA_SYNC_STATUS_NOT_SYNCHRONIZED;
    // Awaited before the partner is counted out: a client write in flight that finds it out
    // finds its leave awaited too, and waits for the decision (CHADevice::SendMirroredWrite).
    if (was_in_step) partner->AwaitLeave();
    partner->ShutdownNode(true);
    // This node sends the partner no write from now on. The node that gave it up may never
    // tell it (that node out of the mirror itself, or behind a cut link): unless told here, a
    // partner this node's links still reach serves its clients on as in step, and reads them
    // blocks that this node's writes no longer reach.
    // Until it has left, this node serves no client: the partner may have given this node up
    // meanwhile by a decision of its own and serve on too.
    if (was_in_step) AskPartnerToLeave(partner->Name());
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerRestore(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PartnerRestore");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  RestoreCurrentNode(nullptr);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_SetUnitAttention(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_SetUnitAttention");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (reservation_engine_) {
    reservation_engine_->notifyAllSessions(static_cast<uint8_t>(receiver::CdbField(*command, 6, 1)),
                                           static_cast<uint8_t>(receiver::CdbField(*command, 7, 1)));
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_RetransmissionClientTrafficOnOffForPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] =
      "CHADevice::OnScsiOp_CustomControl_RetransmissionClientTrafficOnOffForPartner";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (node_type() == ASYNCH_REPLICA) return kPartnerResultSuccess;
  const uint32_t priority = static_cast<uint32_t>(receiver::CdbField(*command, 6, 1));
  const bool resume = receiver::CdbField(*command, 7, 1) != 0;
  LogDetail("%s: The caller (Priority: %u) has requested to %s the commands execution flow.",
            kName, priority, resume ? "resume" : "stop");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesSynchronous);
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetPriority() != priority) continue;
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    partner->SetIsClientWriteRetransmissionAllowed(resume);
    guard.release_reader();
    return kPartnerResultSuccess;
  }
  LogAlways("%s: EXITing with failure, there is no partner with a %u priority!", kName, priority);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_GetVssInfo(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_GetVssInfo";
  FunctionTracer trace(kName);
  vss_tracker_.Heartbeat();
  bool needed = false;
  uint32_t storage_answer = 0;
  m_StorageDevice.IsVssSnapshotNeeded(&needed, &storage_answer);
  const uint16_t version = receiver::Version(*command);
  if (version != 1) {
    LogAlways("%s: Command version %u doesn't supported!", kName, static_cast<uint32_t>(version));
    return kPartnerResultVersionNotSupported;
  }
  if (receiver::Length(*command) != kVssAnswerSize) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  PutLittleEndian(answer, needed ? 1 : 0, 4);
  PutLittleEndian(answer + 4, storage_answer, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_DistCAWControl(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DistCAWControl";
  FunctionTracer trace(kName);
  if (m_pHASscFilterCompareAndWrite == nullptr) return kPartnerResultSuccess;
  const uint16_t version = receiver::Version(*command);
  if (version != 1 && version != 2) return kPartnerResultVersionNotSupported;
  const size_t size = version == 1 ? kCawRecordSizeV1 : kCawRecordSizeV2;
  const uint8_t* data = receiver::Data(*command);
  if (data == nullptr || receiver::Length(*command) != size ||
      command->m_DataBuffers.Buffers[0].Size < size) {
    return kPartnerResultBadLength;
  }
  const CawRecord notice = DecodeCawRecord(version, data);
  const auto first = static_cast<int64_t>(notice.first_sector);
  switch (notice.command_id) {
    case kCawActionAdd:
      m_pHASscFilterCompareAndWrite->addLockedBlockFromPartner(notice.guid, first, notice.sectors);
      break;
    case kCawActionReuse:
      m_pHASscFilterCompareAndWrite->reuseLockedBlockFromPartner(notice.guid, first,
                                                                 notice.sectors);
      break;
    case kCawActionLeave:
      m_pHASscFilterCompareAndWrite->leaveLockedBlockFromPartner(notice.guid);
      break;
    default:
      LogAlways("%s: Unable to handle the 0x%X action!", kName, notice.command_id);
      break;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ControlClientTraffic(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ControlClientTraffic";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const bool suspend = receiver::CdbField(*command, 6, 1) != 0;
  LogDetail("%s: %s client traffic.", kName, suspend ? "Suspend" : "Release");
  // Only a synchronous node serves the clients whose writes a snapshot on all nodes holds.
  if (node_type() != SYNCH_MIRROR) return kPartnerResultSuccess;
  if (suspend) {
    block_client_internal_writes();  // returns once no write is in flight
  } else {
    unblock_client_internal_writes();
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
