// The commands a mirrored device runs on the connection's reader that brought them, and the
// hand-over of the rest of a partner's write to a thread of its own where that reader would
// wait. A client's WRITE runs on its reader: the reader of a client's connection carries that
// client's commands alone, so whatever the write waits for there, no node waits for that reader.
// A partner's data write of a client write (types 1 and 3) runs on the partner link's reader
// until it would wait for anything but this node's own storage: a copy of a synchronisation in
// its blocks (the blocks barrier), an earlier write of its blocks still being written here
// (the write order), or, at its completion, a partner's start-of-synchronisation guard held by
// a writer or a partner to pass it on to; from there a thread of the device takes it on, as
// the service's pool would have. So no partner link's reader ever waits for a partner's answer,
// and a wait cycle between nodes cannot go through one (docs/design.md, "Writes on the
// connections' readers").
#include "mirror_plugin/core/reader_dispatch.h"

#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/scsi_write_commands.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

thread_local bool on_connection_reader = false;
thread_local bool dispatching_storage_write = false;

}  // namespace

bool OnConnectionReader() { return on_connection_reader; }

ConnectionReaderScope::ConnectionReaderScope(bool on_reader) : previous_(on_connection_reader) {
  on_connection_reader = on_reader;
}

ConnectionReaderScope::~ConnectionReaderScope() { on_connection_reader = previous_; }

bool DispatchingStorageWrite() { return dispatching_storage_write; }

StorageWriteDispatchScope::StorageWriteDispatchScope() : previous_(dispatching_storage_write) {
  dispatching_storage_write = true;
}

StorageWriteDispatchScope::~StorageWriteDispatchScope() { dispatching_storage_write = previous_; }

bool CHADevice::RunsOnReader(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t request_type) {
  // A FUA write while the storage writes back is made durable on its own range on the thread
  // that hands it over: on a reader the disk would see one at a time. The storage takes every
  // other write at once: into its page cache, or, written through, copied there to join the
  // image's next shared flush, which ends it on the storage's own thread.
  const bool writes_back = m_StorageDevice.WritesBack();
  if (request_type == kSscRequestFromClient) {
    if (!IsDataWriteCommand(command.m_Cdb[0]) || (writes_back && ForcesUnitAccess(command.m_Cdb))) {
      return false;
    }
  } else if (request_type == kSscRequestFromPartner) {
    if (command.m_Cdb[0] != SCSIOP_LV_HA_WRITE_COMMAND || command.CdbLength != kPartnerCdbLength) {
      return false;
    }
    const PartnerWriteCdb write = *DecodePartnerWriteCdb(command.m_Cdb);
    if (writes_back && write.force_unit_access) return false;
    if (write.write_type != kPartnerWriteSynchronized &&
        write.write_type != kPartnerWriteRetransmitted) {
      return false;
    }
    // A replicator's journal may have no room, which its own thread makes.
    if (change_tracker != nullptr && TrackingActive(tracker_state.load())) return false;
  } else {
    return false;
  }
  // While this node synchronises a partner, its writes meet the copies in the blocks barrier and
  // the traffic's shares, and a partner's are passed on.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (const CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetIsSynchronizingByCurrent()) return false;
  }
  return true;
}

void CHADevice::PartnerWriteOffReader(CSscRequestTask* task) {
  off_reader_.Complete(&CHADevice::RunPartnerWriteOffReader, task, 0);
}

void CHADevice::RunPartnerWriteOffReader(void* context, uint32_t) {
  auto* task = static_cast<CSscRequestTask*>(context);
  if (task->device()->OnScsiOp_CustomWrite(task) == 997) return;
  CTaskPool* pool = task->task_pool();
  task->CompleteTask();
  if (pool != nullptr) pool->PushTask(task);
}

void CHADevice::RunPartnerWriteCompletionOffReader(void* context, uint32_t) {
  auto* task = static_cast<CSscRequestTask*>(context);
  task->device()->SscRequestScsiOpCustomWrite_Complete(task, false);
}

void CHADevice::CompletePartnerWriteWithoutWaiting(CSscRequestTask* task) {
  const ssc::LUMIVANE_SCSI_COMMAND& command = *task->GetSsc();
  const PartnerWriteCdb write = *DecodePartnerWriteCdb(command.m_Cdb);
  const bool good = task->GetStorageReadWriteRequest()->record.m_ScsiStatus == ssc::kScsiGood;
  // A failed storage write may stop this node, which closes connections and tells partners; a
  // synchronisation's copy may tell the partners in step of its blocks.
  if (good && (write.write_type == kPartnerWriteRetransmitted ||
               (write.write_type == kPartnerWriteSynchronized &&
                FinishesPassOnHere(command, write.first_block, write.blocks)))) {
    SscRequestScsiOpCustomWrite_Complete(task, true);
    return;
  }
  off_reader_.Complete(&CHADevice::RunPartnerWriteCompletionOffReader, task, 0);
}

bool CHADevice::FinishesPassOnHere(const ssc::LUMIVANE_SCSI_COMMAND& command, uint64_t first_block,
                                   uint32_t blocks) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  // Every guard is taken before any partner is looked at, none waited for: while they are held
  // no synchronisation starts or ends, and a writer among them sends the write off the reader.
  std::vector<MRSW_Lock*> held;
  const auto release = [&held] {
    for (MRSW_Lock* guard : held) guard->release_reader();
  };
  CHAPartnerNode* sender = nullptr;
  bool here = true;
  for (CHAPartnerNode* partner : partners) {
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    if (!guard.try_enter_reader()) {
      here = false;
      break;
    }
    held.push_back(&guard);
    if (session != nullptr && session->InitiatorName != nullptr &&
        std::strcmp(partner->Name(), session->InitiatorName) == 0) {
      sender = partner;
    }
  }
  // As PassOnReceivedWrite: another partner in step that this node did not just bring in step
  // needs nothing; any other gets the write passed on, or marked, off the reader.
  for (CHAPartnerNode* partner : partners) {
    if (!here) break;
    if (partner == sender) continue;
    here = partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED &&
           !partner->TakesOthersWritesFromHere(2'000ull * GetIScsiCmdSendTimeout());
  }
  if (here && sender != nullptr) {
    MarkForOutOfStepSender(sender, sender->GetSyncStatus(), {{first_block, blocks}});
  }
  release();
  return here;
}

}  // namespace duplane
