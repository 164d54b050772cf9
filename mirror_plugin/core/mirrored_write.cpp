// The mirrored write of a client WRITE: the same blocks go to every synchronous partner that can
// take them as a partner data write, are marked in the bitmap of every other, and are written to
// the local storage. The write enters the device's write order first and carries its stamp to
// every partner that reads stamps, so that overlapping writes entering through other nodes at
// the same time land in the same order everywhere; the local storage write waits only for
// earlier overlapping writes still being written here. Every part counts one reference of the
// request task; the last one to come back finishes the command (write_completion.cpp).
#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/reader_dispatch.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/scsi_write_commands.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/iscsi/common/pass_through.h"
#include "platform/os/error.h"
#include "platform/os/send_batch.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr char kWrite[] = "CHADevice::OnScsiOp_Write";

void* FirstBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return command.m_DataBuffers.Count != 0 && command.m_DataBuffers.Buffers != nullptr
             ? command.m_DataBuffers.Buffers[0].Ptr
             : nullptr;
}

// A partner data write of the command's data to `partner` with `write_type`.
void FillPartnerWrite(HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record, CHADevice* device,
                      CHAPartnerNode* partner, CSscRequestTask* task, uint64_t first_block,
                      uint32_t blocks, uint8_t write_type, uint32_t stamp,
                      bool force_unit_access, uint32_t timeout_seconds) {
  const ssc::LUMIVANE_SCSI_COMMAND& command = *task->GetSsc();
  record->request = PartnerAsyncScsiRequest{};
  initiator::ScsiPassThroughRequest& scsi = record->request.scsi;
  scsi.CdbLength = kPartnerCdbLength;
  scsi.DataIn = initiator::kDataOut;
  scsi.DataTransferLength = command.m_DataTransferLength;
  scsi.TimeOutValue = timeout_seconds;
  scsi.DataBuffer = FirstBuffer(command);
  // A partner of an older version would read the stamp as part of the block address, and FUA
  // as a write type.
  const uint32_t version = partner->GetPartnerNodeVersion();
  const bool reads_stamps = version >= kStampedWritesPartnerVersion;
  const bool reads_fua = version >= kDurableWritesPartnerVersion;
  EncodePartnerWriteCdb(PartnerWriteCdb{first_block, blocks, write_type, reads_stamps ? stamp : 0,
                                        force_unit_access && reads_fua},
                        scsi.Cdb);
  record->request.completion = &CHADevice::SscRequestScsiOpWrite_PartnerWriteTaskCompletedCallback;
  record->request.context = record;
  // Its routine only counts a GOOD answer off (write_completion.cpp): that may run on the link.
  record->request.where = CompletionThread::kGoodOnLink;
  record->device = device;
  record->partner = partner;
  record->task = task;
  record->stamp = stamp;
}

}  // namespace

uint32_t CHADevice::SendMirroredWrite(CSscRequestTask* task, uint64_t first_block,
                                      uint32_t blocks) {
  FunctionTracer trace(kWrite);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  const bool force_unit_access = ForcesUnitAccess(command->m_Cdb);
  m_BlocksBarrier.EnterBarrier(task, first_block, blocks, false, false);
  const WriteOrder::Stamp stamp = m_WriteOrder.EnterLocal(task, WriteOrigin(), first_block, blocks);
  task->IncRefCount();  // the local write
  bool sent = false;
  for (CHAPartnerNode* partner : partners) {
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    if (!guard.try_enter_reader()) {
      // A synchronisation that starts waits for the writes out at the partner, some of which
      // this thread may hold back in its send batch.
      os::SendBatch::SendHeldNow();
      guard.enter_reader();
    }
    const uint32_t status = partner->GetSyncStatus();
    // A partner being synchronised gets client writes from its synchroniser alone, which
    // passes on the others' writes it gets: under its block barrier they land there in order
    // with its copies, where a write sent straight from a third node could land before a copy
    // read without it. The mark made here is only this node's record of the write.
    const bool sends =
        status == HA_SYNC_STATUS_SYNCHRONIZED ||
        (status == HA_SYNC_STATUS_SYNCHRONIZING && partner->GetIsSynchronizingByCurrent() &&
         partner->GetIsClientWriteRetransmissionAllowed());
    // A write that passed the client gate just before a notice counted the partner out, whose
    // leave is then awaited, waits for that decision as a write that missed it does, and so
    // does one that this node, gone out of the mirror by such a decision meanwhile, must not
    // answer GOOD: marked alone and acknowledged, it was overwritten by the copy that brought
    // this node back. Its part is a missed write, never sent (write_completion.cpp). (The
    // notice sets the awaited leave before it counts the partner out.)
    const bool awaits_decision =
        !sends && status == HA_SYNC_STATUS_NOT_SYNCHRONIZED &&
        (partner->AwaitsLeave() || !get_is_node_active());
    if (sends || awaits_decision) {
      HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record = task->PopRequestFromFreePool();
      if (record == nullptr) {
        guard.release_reader();
        m_WriteOrder.Finish(task);  // this node's storage is not written
        ShutdownCurrentNode(true, true, nullptr, true);
        if (!sent) {
          task->DecRefCount();
          m_BlocksBarrier.LeaveBarrier(task);
          SscPort_BuildErrorSense(command, ssc::kSenseHardwareError, 0, 0);
          return 0;
        }
        // Writes are out at some partners: the command ends, aborted, only once they are back,
        // and the local storage is not written.
        task->SetIsRequestMustBeAborted();
        StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
        std::memset(storage, 0, sizeof *storage);
        storage->record.m_ScsiStatus = ssc::kScsiGood;
        SscRequestScsiOpWrite_Complete(task);
        return 997;
      }
      task->IncRefCount();
      FillPartnerWrite(record, this, partner, task, first_block, blocks,
                       status == HA_SYNC_STATUS_SYNCHRONIZED ? kPartnerWriteSynchronized
                                                             : kPartnerWriteRetransmitted,
                       stamp.clock, force_unit_access, GetIScsiCmdSendTimeout());
      LogDetail("%s: pPartnerReq = 0x%p", kWrite, static_cast<void*>(record));
      task->AddWriteRequestToList(record);
      partner->reference();
      sent = true;
      // The write keeps the partner's guard until it is reported (the completion leaves it): no
      // synchronisation of the partner starts while a write to it is out, whose failure must
      // first be marked for that synchronisation to copy.
      uint32_t refused = os::kErrorNotReady;
      if (sends) {
        LogDetail("%s: Send block to partner.", kWrite);
        // Nothing here waits for the answer: the write may leave with the others the thread's
        // batch sends (the client's reader, before it reads on).
        const os::HeldRequests may_leave_with_the_batch;
        refused = partner->SendAsyncScsiCommand(&record->request);
      }
      if (refused != 0) {
        record->request.system_error = refused;
        SscRequestScsiOpWrite_PartnerWriteTaskCompletedCallback(record);
      }
      continue;
    }
    LogDetail("%s: Write block to fast sync log.", kWrite);
    partner->MarkSyncStorageRegion(first_block, blocks);
    guard.release_reader();
  }
  StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  BuildStorageReadWriteRequest(storage, true, first_block, blocks, FirstBuffer(*command),
                               command->m_DataTransferLength,
                               &CHADevice::SscRequestScsiOpWrite_StorageWriteTaskCompletedCallback,
                               task);
  if (force_unit_access) SetForceUnitAccess(storage);
  LogDetail("%s: pStorageReq = 0x%p", kWrite, static_cast<void*>(storage));
  storage->record.m_RequestStatus = ssc::kRequestSuccess;
  // On a connection's reader the local write waits until the reader's batch has sent the
  // partner writes it holds: the partners then write theirs while this node writes its own,
  // where before they got them only after every local write of the read, and the GOOD waited
  // for the two one after the other. Every mirrored write the reader takes waits so, in the
  // order they came, so none waits in the write order for one still to be written by this
  // thread; whatever else would wait on the reader has the batch send first, and so writes
  // these.
  const bool after_sends =
      OnConnectionReader() && os::SendBatch::AfterSends(&CHADevice::WriteLocalPartOnReader, task);
  if (!after_sends) WriteLocalPart(task);
  LogDetail("<<< %s ", kWrite);
  return 997;
}

void CHADevice::WriteLocalPart(CSscRequestTask* task) {
  StorageReadWriteRequest* storage = task->GetStorageReadWriteRequest();
  m_WriteOrder.AwaitEarlier(task);
  if (m_StorageDevice.SendAsyncReadWriteSscCommand(storage) != 0) {
    SetStorageMediumError(storage);
    SscRequestScsiOpWrite_StorageWriteTaskCompletedCallback(task);
  }
}

void CHADevice::WriteLocalPartOnReader(void* context) {
  auto* task = static_cast<CSscRequestTask*>(context);
  const ConnectionReaderScope reader(true);
  task->device()->WriteLocalPart(task);
}

uint64_t CHADevice::OriginOfPartnerWrite(const std::string& sender, uint8_t origin) {
  if (origin != 0) {
    const uint32_t priority = PriorityOfPassedOnOrigin(origin);
    if (priority == priority_) return WriteOrigin();
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetPriority() == priority) return WriteOrder::OriginOf(partner->Name());
    }
    LogAlways("%s: The partner '%s' passed on a write of a node of priority %u, which is none of "
              "this node's partners; it is ordered as the sender's own.",
              "CHADevice::OriginOfPartnerWrite", sender.c_str(), priority);
  }
  return WriteOrder::OriginOf(sender.c_str());
}

}  // namespace duplane
