// What runs when the parts of a mirrored write come back, and the completion of reads and other
// commands passed to the storage. A part that went well is counted off where it is reported,
// and the command ends there when all went well: a write costs no hand-over to another
// thread. A partner write that failed is marked for its partner where it
// is reported, before the partner's start-of-synchronisation guard that it held is left; the
// client write's failed parts are then judged on the SCSI completion thread: a partner that missed the write gets it once more, synchronously, and when that fails
// too the failure resolution decides whether this node goes on (the range is then marked for
// that partner) or stops (the client's command ends aborted); a partner that answered the write
// with an error is asked to stop and has the range marked. The last part to come back finishes
// the command, exactly once.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr uint8_t kAscLogicalUnitNotReady = 0x04;
constexpr uint16_t IDS_EVENT_HA_DEVICE_STORAGE_FAILURE = 790;

struct SenseFields {
  uint8_t key = 0, asc = 0, ascq = 0;
};

SenseFields FieldsOf(const uint8_t* sense) {
  return SenseFields{static_cast<uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

void AnswerNotReady(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscLogicalUnitNotReady, 0);
}

// Whether the storage itself failed: a MEDIUM ERROR, or no room for a write's data (the disk
// under an image file is full). Both leave this node's copy without what a partner holds,
// while a refusal of the command itself (a bad field, a write-protected LUN) changes nothing.
bool IsStorageFailure(const SenseFields& sense) {
  return sense.key == ssc::kSenseMediumError ||
         ssc::SenseCode{sense.key, sense.asc, sense.ascq} == ssc::kSenseSpaceAllocationFailed;
}

// A local storage failure while a partner holds a synchronized copy: this node's copy can no
// longer be trusted, so it stops (reporting it when it was serving). Whether it stopped.
bool StopOnLocalStorageFailure(CHADevice& device, const SenseFields& sense) {
  if (!IsStorageFailure(sense) || !device.IsExistSynchronizedPartner()) return false;
  if (device.get_is_node_active() && device.ClaimStorageFailureReport()) {
    device.ReportEventA(IDS_EVENT_HA_DEVICE_STORAGE_FAILURE, {device.TargetName()});
  }
  device.ShutdownCurrentNode(true, true, nullptr, true);
  return true;
}

void FinishTask(CSscRequestTask* task) {
  CTaskPool* pool = task->task_pool();
  task->CompleteTask();
  if (pool != nullptr) pool->PushTask(task);
}

}  // namespace

void CHADevice::RunOnCompletionThread(CHADevice* device, void (*routine)(void*), void* context) {
  std::call_once(device->completion_thread_start_, [device] {
    const uint32_t started = device->m_ScsiCompletionThread.Start();
    device->completion_thread_running_ = started == 0;
    if (started != 0) {
      // Completions then run on the threads that report them.
      LogAlways("%s: The SCSI completion thread could not be started (error code %u).",
                "CHADevice::RunOnCompletionThread", started);
    }
  });
  if (!device->completion_thread_running_) {
    routine(context);
    return;
  }
  auto* completion =
      static_cast<CSscCompleteTask*>(device->m_ScsiCompletionThread.PopTaskFromFreePool());
  if (completion == nullptr) completion = new (std::nothrow) CSscCompleteTask();
  if (completion == nullptr) {
    LogAlways("%s: Unable to allocate the task object, out of resources!",
              "CHADevice::RunOnCompletionThread");
    routine(context);
    return;
  }
  completion->Initialize(routine, context);
  device->m_ScsiCompletionThread.PushTaskToQueue(completion);
}

void CHADevice::SscRequestScsiOpWrite_StorageWriteTaskCompletedCallback(void* task) {
  auto* request_task = static_cast<CSscRequestTask*>(task);
  CHADevice* device = request_task->device();
  const StorageReadWriteRequest* storage = request_task->GetStorageReadWriteRequest();
  if (storage->record.m_ScsiStatus == ssc::kScsiGood) device->TrackWrite_i(storage->record);
  // Later overlapping writes that wait for this one's storage write go on at once.
  device->m_WriteOrder.Finish(task);
  // A storage write that went well leaves nothing to judge (HandleCompletionWriteToStorage).
  if (storage->record.m_ScsiStatus == ssc::kScsiGood) {
    device->CountOffGoodPart(request_task);
    return;
  }
  RunOnCompletionThread(device, &CHADevice::SscRequestScsiOpWrite_StorageWriteTaskComplete, task);
}

void CHADevice::SscRequestScsiOpWrite_PartnerWriteTaskCompletedCallback(void* context) {
  auto* record = static_cast<HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST*>(context);
  CHAPartnerNode* partner = record->partner;
  const initiator::ScsiPassThroughRequest& scsi = record->request.scsi;
  const bool good = record->request.system_error == 0 && scsi.ScsiStatus == ssc::kScsiGood;
  if (!good) {
    // The partner may lack these blocks: they are marked for it before its synchronisation can
    // start, so that a run started once the guard is free copies them (the copy waits for this
    // write in the blocks barrier). A partner that holds them after all, the write sent again
    // below succeeding, is copied them once more at most.
    const PartnerWriteCdb write = *DecodePartnerWriteCdb(scsi.Cdb);
    partner->MarkSyncStorageRegion(write.first_block, write.blocks);
  }
  // Taken when the write was sent (SendMirroredWrite). Left here, on the thread that reports
  // the write, not on the completion thread: a synchronisation start waiting for this partner's
  // writes must not wait behind completions that may themselves wait for that start.
  partner->GetStartSynchronizationGuard().release_reader();
  // A partner that took the write leaves nothing to judge
  // (HandleCompletionCustomWriteSendRequest).
  if (good) {
    record->device->CountOffGoodPart(record->task);
    return;
  }
  RunOnCompletionThread(record->device, &CHADevice::SscRequestScsiOpWrite_PartnerWriteTaskComplete,
                        record);
}

void CHADevice::CountOffGoodPart(CSscRequestTask* task) {
  if (task->DecRefCount() > 0) return;  // other parts are still out
  // Every part is in, so nothing writes to the records any more.
  bool settled = task->GetStorageReadWriteRequest()->record.m_ScsiStatus == ssc::kScsiGood &&
                 !task->IsRequestMustBeAborted();
  for (const HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record : task->write_list()) {
    settled = settled && record->request.system_error == 0 &&
              record->request.scsi.ScsiStatus == ssc::kScsiGood;
  }
  if (settled) {
    SscRequestScsiOpWrite_Finish(task);
    return;
  }
  RunOnCompletionThread(this, &CHADevice::SscRequestScsiOpWrite_FinishOnCompletionThread, task);
}

void CHADevice::SscRequestScsiOpWrite_FinishOnCompletionThread(void* context) {
  auto* task = static_cast<CSscRequestTask*>(context);
  task->device()->SscRequestScsiOpWrite_Finish(task);
}

void CHADevice::SscRequestScsiOpWrite_StorageWriteTaskComplete(void* context) {
  auto* task = static_cast<CSscRequestTask*>(context);
  CHADevice* device = task->device();
  device->HandleCompletionWriteToStorage(task);
  device->SscRequestScsiOpWrite_Complete(task);
}

void CHADevice::SscRequestScsiOpWrite_PartnerWriteTaskComplete(void* context) {
  auto* record = static_cast<HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST*>(context);
  CHADevice* device = record->device;
  device->HandleCompletionCustomWriteSendRequest(record);
  device->SscRequestScsiOpWrite_Complete(record->task);
}

uint32_t CHADevice::HandleCompletionWriteToStorage(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::HandleCompletionWriteToStorage";
  const StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  if (storage->record.m_ScsiStatus == ssc::kScsiGood) return 0;  // journaled at its completion
  const SenseFields sense = FieldsOf(storage->sense);
  LogAlways("%s: Native write returned: ScsiStatus = 0x%X, SenseCode = 0x%X, AdSenseCode = 0x%X, "
            "AdSenseQualifier = 0x%X",
            kName, storage->record.m_ScsiStatus, sense.key, sense.asc, sense.ascq);
  StopOnLocalStorageFailure(*this, sense);
  return 0;
}

uint32_t CHADevice::HandleCompletionCustomWriteSendRequest(
    HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record) {
  static const char kName[] = "CHADevice::HandleCompletionCustomWriteSendRequest";
  CHAPartnerNode* partner = record->partner;
  initiator::ScsiPassThroughRequest& scsi = record->request.scsi;
  const PartnerWriteCdb write = *DecodePartnerWriteCdb(scsi.Cdb);
  if (record->request.system_error != 0 &&
      partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED && partner->AwaitsLeave()) {
    // Counted out on another partner's notice, the partner may serve on: the write is answered
    // once the two nodes are decided (failure_resolution.cpp), not sent again to a partner out
    // of step.
    LogAlways("%s: The write to the partner '%s' missed it while its leave is awaited; the range "
              "is marked for it and the write waits for the decision.",
              kName, partner->Name());
    if (!SettleMissedWrite(partner, false, {{write.first_block, write.blocks}})) {
      record->task->SetIsRequestMustBeAborted();
    }
    return 0;
  }
  if (record->request.system_error != 0 &&
      partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
    // An earlier part of some write has already given this partner up: sending again and
    // resolving once more would only hold every later completion for its own time-outs.
    LogAlways("%s: The write to the partner '%s' failed after it was given up; the range is "
              "marked for it.",
              kName, partner->Name());
    // A node out of the mirror tells the others too, but its client is not told GOOD: the
    // decision that gave the partner up may have put this node out as well.
    if (!RecordMissedWrite(partner, nullptr, write.first_block, write.blocks) ||
        !get_is_node_active()) {
      record->task->SetIsRequestMustBeAborted();
    }
    return 0;
  }
  const uint32_t budget_ms = GetIScsiCmdSendTimeout() * 500;
  if (record->request.system_error != 0 &&
      (!get_is_node_active() ||
       (record->stamp != 0 && !m_WriteOrder.ArrivesInTime(record->stamp, budget_ms)))) {
    // Sent again now, the write could land at the partner after writes made since: this node
    // has left the mirror (its client is not told GOOD), or the write is older than the time
    // the partners keep the places of later writes, past which they write it whole (its report
    // waited behind a decision), as they write one sent without its stamp. The partner is
    // marked and decided about as after a resend that failed.
    LogAlways("%s: The write to the partner '%s' is not sent again: %s; the range is marked for "
              "it.",
              kName, partner->Name(),
              get_is_node_active() ? "it is older than the partners keep its place in the order"
                                   : "this node is out of the mirror");
    if (!SettleMissedWrite(partner, false, {{write.first_block, write.blocks}})) {
      record->task->SetIsRequestMustBeAborted();
    }
    return 0;
  }
  if (record->request.system_error != 0) {
    // The write has waited its time-out once: sending it again and, when that fails too,
    // deciding about the partner take half a time-out more in all (failure_resolution.cpp).
    const PartnerCommandBudget budget(budget_ms);
    uint8_t status = 0;
    uint8_t sense[18] = {};
    // The write type's byte carries FUA beside the type, as the write first went.
    const uint32_t resent = partner->SendSyncCustomWriteScsiCommand(
        &write.first_block, write.blocks, scsi.DataBuffer, scsi.DataTransferLength,
        write.write_type | (write.force_unit_access ? kPartnerWriteFua : 0), &status, sense,
        write.stamp);
    if (resent != 0) {
      LogAlways("%s: The write to the partner '%s' could not be sent again (error code %u).",
                kName, partner->Name(), resent);
      if (!SettleMissedWrite(partner, false, {{write.first_block, write.blocks}})) {
        record->task->SetIsRequestMustBeAborted();
      }
      return 0;
    }
    // The resend reached the partner: its answer stands for the write.
    record->request.system_error = 0;
    scsi.ScsiStatus = status;
    std::memcpy(scsi.SenseInfo, sense, sizeof sense);
  }
  if (scsi.ScsiStatus != ssc::kScsiGood) {
    const SenseFields sense = FieldsOf(scsi.SenseInfo);
    LogAlways("%s: Remote write returned: SenseCode = 0x%X, AdSenseCode = 0x%X, "
              "AdSenseQualifier = 0x%X",
              kName, sense.key, sense.asc, sense.ascq);
    if (sense.key == ssc::kSenseMediumError) {
      // A partner serving in step stops before it answers its storage's failure, and answers
      // it so only out of the mirror.
      partner->ShutdownNode(false);
      UpdateHdrStatus(partner, 0, true, false);
    }
  }
  return 0;
}

bool CHADevice::RecordMissedWrite(CHAPartnerNode* failed, CHAPartnerNode* skipped,
                                  uint64_t first_block, uint32_t blocks) {
  failed->MarkSyncStorageRegion(first_block, blocks);
  return TellPartnersOfMissedWrite(failed, skipped, first_block, blocks, true);
}

bool CHADevice::TellPartnersOfMissedWrite(CHAPartnerNode* failed, CHAPartnerNode* skipped,
                                          uint64_t first_block, uint32_t blocks, bool decide) {
  // The partners told answer; a budget of the caller's for a silent one does not bind them.
  const PartnerCommandBudget::Lifted unbounded;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    if (partner == failed || partner == skipped ||
        partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
      continue;
    }
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    const uint32_t told =
        partner->SendPartnerRemoteWriteFailedNotifyCommand(failed->Name(), first_block, blocks);
    guard.release_reader();
    if (told == 0) continue;
    if (!decide) {
      LogAlways("CHADevice::TellPartnersOfMissedWrite: The partner '%s' could not be told that "
                "'%s' missed a write (error code %u).",
                partner->Name(), failed->Name(), told);
      continue;
    }
    bool shutdown = false;
    SolvePartnerCmdSendFailure(partner, &shutdown);
    if (shutdown) return false;
  }
  return true;
}

std::vector<WriteOrder::Range> CHADevice::WholeStorageOf(const CHAPartnerNode& partner) {
  std::vector<WriteOrder::Range> ranges;
  const uint64_t sectors = partner.GetPartnerStorageSizeInSectors();
  for (uint64_t first = 0; first < sectors; first += UINT32_MAX) {
    ranges.push_back({first, static_cast<uint32_t>(std::min<uint64_t>(sectors - first, UINT32_MAX))});
  }
  return ranges;
}

bool CHADevice::SettleMissedWrite(CHAPartnerNode* partner, bool refused,
                                  const std::vector<WriteOrder::Range>& ranges) {
  const auto record = [&] {
    bool kept = true;
    for (const WriteOrder::Range& range : ranges) {
      kept = RecordMissedWrite(partner, nullptr, range.first, range.blocks) && kept;
    }
    return kept;
  };
  if (refused && partner->SendHeartbeatPingShutdownCommand(6, false) == 0) {
    LogAlways("CHADevice::SettleMissedWrite: The partner '%s' refused a write this node holds: it "
              "was asked to leave the mirror.",
              partner->Name());
    const bool kept = record();
    partner->ShutdownNode(false);
    UpdateHdrStatus(partner, 0, false, false);
    return kept;
  }
  // The partner neither took the write nor the request to stop: the resolution decides who goes
  // on. Marked before it, which may wait long for the failover locks: a partner given up
  // meanwhile takes the blocks with the synchronisation that brings it back, and a node that
  // leaves hands them to its synchroniser, its storage holding the write.
  for (const WriteOrder::Range& range : ranges) {
    partner->MarkSyncStorageRegion(range.first, range.blocks);
  }
  const uint64_t give_ups = partner->GiveUps();
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  bool shutdown = false;
  // A decision that gives the partner up tells the others of these ranges as it does.
  // (A decision about another partner that it may start keeps its own, then this one's again.)
  MissedWriteNotice notice{partner, &ranges};
  MissedWriteNotice* const outer = missed_write_notice_;
  missed_write_notice_ = &notice;
  SolvePartnerCmdSendFailure(partner, &shutdown);
  missed_write_notice_ = outer;
  if (shutdown) {
    // This node is out, its client not told GOOD, but the partners that took the write hold it
    // and the partner that missed it does not, while both count themselves in step: they would
    // serve two versions of the ranges, and this node's rejoin would copy only its own marks.
    // So they hear that the partner missed it, as when this node goes on: they count it out,
    // mark the ranges for it and ask it to leave, and its synchronisation brings it their data.
    if (!notice.told) {
      for (const WriteOrder::Range& range : ranges) {
        TellPartnersOfMissedWrite(partner, nullptr, range.first, range.blocks, false);
      }
    }
    return false;
  }
  const bool back_in_step =
      partner->GiveUps() != give_ups && partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED;
  // Marked here before the decision, and told there already when it gave the partner up.
  return back_in_step || notice.told || record();
}

void CHADevice::SscRequestScsiOpWrite_Complete(CSscRequestTask* task) {
  if (task->DecRefCount() > 0) return;  // other parts are still out
  SscRequestScsiOpWrite_Finish(task);
}

void CHADevice::SscRequestScsiOpWrite_Finish(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::SscRequestScsiOpWrite_Complete";
  LogDetail("%s: Complete request...", kName);
  m_BlocksBarrier.LeaveBarrier(task);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  if (storage->record.m_ScsiStatus != ssc::kScsiGood) {
    const SenseFields sense = FieldsOf(storage->sense);
    if (IsStorageFailure(sense) && !get_is_node_active()) {
      AnswerNotReady(command);
    } else {
      SscPort_BuildErrorSense(command, sense.key, sense.asc, sense.ascq);
    }
  } else if (task->IsRequestMustBeAborted()) {
    AnswerNotReady(command);
  } else {
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    for (HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record : task->write_list()) {
      const initiator::ScsiPassThroughRequest& scsi = record->request.scsi;
      if (record->request.system_error != 0 || scsi.ScsiStatus == ssc::kScsiGood) continue;
      CHAPartnerNode* partner = record->partner;
      const SenseFields sense = FieldsOf(scsi.SenseInfo);
      LogAlways("%s: (p_pSscRequestTask = 0x%p) Storage write complete successfully, but "
                "partner('%s') write request(0x%p) failed, complete with ScsiStat: 0x%X, "
                "SenseCode = 0x%X, AdSenseCode = 0x%X, AdSenseQualifier = 0x%X",
                kName, static_cast<void*>(task), partner->Name(), static_cast<void*>(record),
                scsi.ScsiStatus, sense.key, sense.asc, sense.ascq);
      // Either way the partner holds an old copy of these blocks, so they are marked for it: its
      // next synchronisation takes them, a fast one too (a write that failed while the partner
      // was being synchronized is in no other record of what it lacks). The other partners hear
      // of it before this node counts the partner out, as in the failure resolution.
      const PartnerWriteCdb write = *DecodePartnerWriteCdb(scsi.Cdb);
      if (!SettleMissedWrite(partner, true, {{write.first_block, write.blocks}})) {
        AnswerNotReady(command);
      }
    }
  }
  for (HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record : task->write_list()) {
    record->partner->dereference();
    task->PushRequestToFreePool(record);
  }
  if (!HandsGoodToWordLapseHold(task)) FinishTask(task);
}

bool CHADevice::HandsGoodToWordLapseHold(CSscRequestTask* task) {
  // A partner counted out may still serve the blocks' old data on its word from this node: the
  // GOOD waits until that word has lapsed, on the hold's thread, not on this one.
  return task->GetSsc()->m_ScsiStatus == ssc::kScsiGood && word_lapse_hold_.Holding() &&
         word_lapse_hold_.Hold([task](bool lapsed) {
           if (!lapsed) AnswerNotReady(task->GetSsc());
           FinishTask(task);
         });
}

void CHADevice::SscRequestScsiOpCustomWrite_Complete(CSscRequestTask* task, bool passed_on) {
  static const char kName[] = "CHADevice::SscRequestScsiOpCustomWrite_Complete";
  FunctionTracer trace(kName);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  if (storage->record.m_ScsiStatus != ssc::kScsiGood) {
    const SenseFields sense = FieldsOf(storage->sense);
    LogAlways("%s: Native write returned: ScsiStatus = 0x%X, SenseCode = 0x%X, AdSenseCode = 0x%X, "
              "AdSenseQualifier = 0x%X",
              kName, storage->record.m_ScsiStatus, sense.key, sense.asc, sense.ascq);
    if (IsStorageFailure(sense) && get_is_node_active()) {
      if (ClaimStorageFailureReport()) ReportEventA(IDS_EVENT_HA_DEVICE_STORAGE_FAILURE, {TargetName()});
      ShutdownCurrentNode(true, true, nullptr, true);
      AnswerNotReady(command);
    } else {
      SscScsi_CopySenseData(command, storage->sense, storage->record.m_SenseInfoBufferLength);
    }
  } else {
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
    CHAPartnerNode* sender = nullptr;
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (session != nullptr && session->InitiatorName != nullptr &&
          std::strcmp(partner->Name(), session->InitiatorName) == 0) {
        sender = partner;
      }
    }
    const PartnerWriteCdb write = *DecodePartnerWriteCdb(command->m_Cdb);
    if (write.write_type == kPartnerWriteSynchronization &&
        GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING) {
      std::vector<CHAPartnerNode*> partners;
      GetPartnerNodes(&partners, SYNCH_MIRROR);
      for (CHAPartnerNode* partner : partners) {
        if (partner != sender && partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
          partner->SendPartnerSyncBitmapUpdateCommand(write.first_block, write.blocks);
        }
      }
    }
    if (write.write_type == kPartnerWriteRetransmitted &&
        GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING) {
      MarkSynchronizersWrite(sender, write.first_block, write.blocks);
    }
    if (write.write_type == kPartnerWriteSynchronized && !passed_on &&
        !PassOnReceivedWrite(sender, *command, write.first_block, write.blocks)) {
      AnswerNotReady(command);
    }
  }
  m_BlocksBarrier.LeaveBarrier(task);
  FinishTask(task);
}

void CHADevice::MarkSynchronizersWrite(CHAPartnerNode* sender, uint64_t first_block,
                                       uint32_t blocks) {
  // A client write the synchroniser passed here while this node is being synchronised may have
  // missed the other partners (the synchroniser cut off from them, then out of the mirror and
  // its run cancelled), and nobody else marks it for this node: a later run from another
  // partner, fast from that partner's marks, would leave the blocks different on the two while
  // both count themselves in step. Marked here for each other partner, they are handed over
  // when this node asks one of them to synchronise it (HandOverOwnMarks), and copied back.
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    if (partner != sender) partner->MarkSyncStorageRegion(first_block, blocks);
  }
}

void CHADevice::MarkForOutOfStepSender(CHAPartnerNode* sender, uint32_t status,
                                       const std::vector<WriteOrder::Range>& ranges) {
  // Its copy of the ranges may have been overwritten by a copy this node read before the write
  // landed here, or be overwritten so: the ranges are copied from here again.
  if (status == HA_SYNC_STATUS_NOT_SYNCHRONIZED ||
      (status == HA_SYNC_STATUS_SYNCHRONIZING && sender->GetIsSynchronizingByCurrent())) {
    for (const WriteOrder::Range& range : ranges) {
      sender->MarkSyncStorageRegion(range.first, range.blocks);
    }
  }
}

bool CHADevice::PassOnReceivedWrite(CHAPartnerNode* sender,
                                    const ssc::LUMIVANE_SCSI_COMMAND& command,
                                    uint64_t first_block, uint32_t blocks) {
  static const char kName[] = "CHADevice::SscRequestScsiOpCustomWrite_Complete";
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  void* data = command.m_DataBuffers.Buffers[0].Ptr;
  const PartnerWriteCdb received = *DecodePartnerWriteCdb(command.m_Cdb);
  for (CHAPartnerNode* partner : partners) {
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    const uint32_t status = partner->GetSyncStatus();
    if (partner == sender) {
      MarkForOutOfStepSender(partner, status, {{first_block, blocks}});
      guard.release_reader();
      continue;
    }
    bool go_on = true;
    bool pass_on = false;
    switch (status) {
      case HA_SYNC_STATUS_SYNCHRONIZED:
        // Brought in step by this node and not yet restored (or just so), the partner may still
        // count as being synchronised on the writing node, which then sent the write to this
        // node alone (it had not heard of the run's end, or of the restore). A second copy of a
        // write the partner has is harmless: the same data, ordered by the same stamp. Only the
        // synchroniser passes on, so two nodes never wait for each other's passing on.
        pass_on = partner->TakesOthersWritesFromHere(2'000ull * GetIScsiCmdSendTimeout());
        break;
      case HA_SYNC_STATUS_SYNCHRONIZING:
        if (!partner->GetIsSynchronizingByCurrent()) break;
        if (!partner->GetIsClientWriteRetransmissionAllowed()) {
          // The running synchronisation copies the blocks once its search reaches the mark, as
          // it does this node's own clients' writes: the writing node marked them only in its
          // own bitmap, from which nothing copies while this node synchronises the partner.
          partner->MarkSyncStorageRegion(first_block, blocks);
          break;
        }
        pass_on = true;
        break;
      case HA_SYNC_STATUS_NOT_SYNCHRONIZED:
        partner->MarkSyncStorageRegion(first_block, blocks);
        break;
      default:
        LogAlways("%s: Unknown partner sync state %u.", kName, status);
        break;
    }
    bool settle = false, refused = false;
    if (pass_on) {
      uint8_t scsi_status = 0;
      uint8_t sense[18] = {};
      // The write keeps the stamp it came with and names the node it entered by (the sender,
      // or the node the sender names: a gone partner's write it passed on), so it is ordered
      // there as everywhere else, a tie of two nodes' clocks too.
      const uint32_t version = partner->GetPartnerNodeVersion();
      const uint32_t stamp = version >= kStampedWritesPartnerVersion ? received.stamp : 0;
      const uint8_t origin =
          version < kPassedOnOriginPartnerVersion ? 0
          : received.origin != 0                  ? received.origin
          : sender != nullptr                     ? PassedOnOrigin(sender->GetPriority())
                                                  : 0;
      const uint32_t sent = partner->SendSyncCustomWriteScsiCommand(
          &first_block, blocks, data, command.m_DataTransferLength,
          kPartnerWriteRetransmitted | uint32_t{origin} << kPartnerWriteOriginShift, &scsi_status,
          sense, stamp);
      if (sent != 0 || scsi_status != ssc::kScsiGood) {
        LogAlways("%s: The write passed on to the partner '%s' failed; %s", kName,
                  partner->Name(),
                  status == HA_SYNC_STATUS_SYNCHRONIZED
                      ? "it is decided about as after a write it missed in step."
                      : "its synchronization is canceled and the range marked for it.");
        if (status == HA_SYNC_STATUS_SYNCHRONIZED) {
          // Counted in step here, it would serve the range's old data as in step.
          settle = true;
          refused = sent == 0;
        } else {
          partner->CancelSynchronization(false);
          go_on = RecordMissedWrite(partner, sender, first_block, blocks);
        }
      }
    }
    guard.release_reader();
    if (settle) go_on = SettleMissedWrite(partner, refused, {{first_block, blocks}});
    if (!go_on) return false;
  }
  return true;
}

void CHADevice::SscRequestScsiOpRead_CompleteCallback(void* task) {
  auto* request_task = static_cast<CSscRequestTask*>(task);
  request_task->device()->SscRequestScsiOpRead_Complete(request_task);
}

void CHADevice::SscRequestScsiOpRead_Complete(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::SscRequestScsiOpRead_Complete";
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  if (storage->record.m_ScsiStatus == ssc::kScsiGood) {
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
  } else {
    const SenseFields sense = FieldsOf(storage->sense);
    LogAlways("%s: Native read returned: ScsiStatus = 0x%X, SenseCode = 0x%X, AdSenseCode = 0x%X, "
              "AdSenseQualifier = 0x%X",
              kName, storage->record.m_ScsiStatus, sense.key, sense.asc, sense.ascq);
    if (StopOnLocalStorageFailure(*this, sense)) {
      command->m_DataTransferLength = 0;
      AnswerNotReady(command);
    } else {
      SscPort_BuildErrorSense(command, sense.key, sense.asc, sense.ascq);
    }
  }
  FinishTask(task);
}

void CHADevice::SscRequestScsiOpGeneric_CompletedCallback(void* task) {
  auto* request_task = static_cast<CSscRequestTask*>(task);
  request_task->device()->SscRequestScsiOpGeneric_Completed(request_task);
}

void CHADevice::SscRequestScsiOpGeneric_Completed(CSscRequestTask* task) { FinishTask(task); }

void CHADevice::SscRequestScsiOpSynchronizeCache_CompletedCallback(void* task) {
  auto* request_task = static_cast<CSscRequestTask*>(task);
  if (!request_task->device()->HandsGoodToWordLapseHold(request_task)) FinishTask(request_task);
}

}  // namespace duplane
