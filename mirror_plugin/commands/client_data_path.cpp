// The clients' READ and WRITE on a mirrored device: the range checked
// against the device's size under the size-change gate, the client's share of the traffic
// while this node synchronizes a partner, reads from the local copy alone (on a replica whose
// tracker keeps region maps, through its journals) and writes to the local storage and the
// synchronous partners (the mirrored write).
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/scsi_opcode_names.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// While the device is synchronized and this node synchronizes a synchronous partner, a client
// request waits for its share of the traffic. `partners` is the device's list, read under
// partner_lock (not copied: this runs for every read and write).
void WaitForClientTrafficQuantum(CHADevice& device, const std::vector<CHAPartnerNode*>& partners) {
  if (device.get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) return;
  if (std::any_of(partners.begin(), partners.end(), [](const CHAPartnerNode* p) {
        return (p->GetNodeType() & kNodesSynchronous) != 0 && p->GetIsSynchronizingByCurrent();
      })) {
    device.traffic_balancer.get_request_quantum(kTrafficClient);
  }
}

void LogReadRange(const char* method, const uint8_t* cdb, const BlockRange& range) {
  switch (cdb[0]) {
    case 0x08:
      LogDetail("%s: SCSIOP_READ6 (0x%02X) - Offset: 0x%x, Length: %u", method, cdb[0],
                static_cast<uint32_t>(range.first_block), range.blocks);
      break;
    case 0x28:
      LogDetail("%s: SCSIOP_READ (%02X) - Off: 0x%x, Len: %u (fua %u, dpo %u)", method, cdb[0],
                static_cast<uint32_t>(range.first_block), range.blocks, (cdb[1] >> 3) & 1u,
                (cdb[1] >> 4) & 1u);
      break;
    default:
      LogDetail("%s: SCSIOP_READ16 (%02X) - Offset: 0x%" PRIx64 ", Length: 0x%x", method, cdb[0],
                range.first_block, range.blocks);
      break;
  }
}

// A command of no blocks moves nothing and is not an error.
bool FinishEmptyTransfer(ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range) {
  if (range.blocks != 0) return false;
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
  command->m_DataTransferLength = 0;
  return true;
}

// The bytes a command of `range` moves by its own CDB, as far as a transfer length reaches.
uint32_t CommandBytes(const BlockRange& range, uint32_t block_size) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{range.blocks} * block_size, UINT32_MAX));
}

// Puts a partner's ordinary WRITE into the partner data write's layout (block address in bytes
// 2-9, count in 10-13, write type 2 in byte 14), which its receiver reads.
void RewriteAsPartnerWrite(ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range) {
  uint8_t* cdb = command->m_Cdb;
  const uint8_t opcode = cdb[0];
  std::memset(cdb, 0, sizeof command->m_Cdb);
  cdb[0] = opcode;
  PutBigEndian(cdb + 2, range.first_block, 8);
  PutBigEndian(cdb + 10, range.blocks, 4);
  cdb[14] = kPartnerWriteSynchronization;
  command->CdbLength = kPartnerCdbLength;
}

}  // namespace

uint32_t CHADevice::OnScsiOp_Read(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::OnScsiOp_Read";
  FunctionTracer trace(kName);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const BlockRange range = *DecodeBlockRange(command->m_Cdb);
  LogReadRange(kName, command->m_Cdb, range);
  if (RefuseProtectionField(kName, command)) return 0;
  m_StorageLock.enter_reader();
  auto gate = ScopeGuard([this] { m_StorageLock.release_reader(); });
  if (RefuseRangeBeyond(kName, command, range, m_ullCapacityInBlocks)) return 0;
  if (FinishEmptyTransfer(command, range)) return 0;
  // The storage fills as much of the buffer as the blocks reach; the initiator learns of a
  // buffer shorter or longer than the blocks from the residual.
  task->SetCommandBytes(CommandBytes(range, StorageBlockSize()));
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  WaitForClientTrafficQuantum(*this, m_PartnerNodes);
  StorageReadWriteRequest* request = task->GetStorageReadWriteRequest();
  BuildStorageReadWriteRequest(request, false, range.first_block, range.blocks,
                               FirstDataBuffer(*command), command->m_DataTransferLength,
                               &CHADevice::SscRequestScsiOpRead_CompleteCallback, task);
  // Reads are never sent to partners: the local copy is as good as theirs.
  if (ReadsThroughTracker_i()) {
    if (ReadThroughTracker_i(range.first_block, range.blocks, FirstDataBuffer(*command),
                             TransferRoom(*command)) != 0) {
      SetStorageMediumError(request);
    }
    SscRequestScsiOpRead_CompleteCallback(task);
  } else if (m_StorageDevice.interface() == nullptr ||
             m_StorageDevice.SendAsyncReadWriteSscCommand(request) != 0) {
    SetStorageMediumError(request);
    SscRequestScsiOpRead_CompleteCallback(task);
  }
  return 997;
}

uint32_t CHADevice::OnScsiOp_Write(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::OnScsiOp_Write";
  FunctionTracer trace(kName);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const BlockRange range = *DecodeBlockRange(command->m_Cdb);
  if (task->request_type() == kSscRequestFromPartner) {
    RewriteAsPartnerWrite(command, range);
    return OnScsiOp_CustomWrite(task);
  }
  if (RefuseWriteOnReplica(kName, command, node_type() == ASYNCH_REPLICA)) return 0;
  LogDetail("%s: %s (%02X) - Offset: 0x%" PRIx64 ", Length: 0x%x", kName,
            ScsiOpcodeName(command->m_Cdb[0]), command->m_Cdb[0], range.first_block,
            range.blocks);
  if (RefuseProtectionField(kName, command)) return 0;
  AwaitJournalRoom_i();
  m_StorageLock.enter_reader();
  auto gate = ScopeGuard([this] { m_StorageLock.release_reader(); });
  if (RefuseRangeBeyond(kName, command, range, m_ullCapacityInBlocks)) return 0;
  if (FinishEmptyTransfer(command, range)) return 0;
  // Data other than the blocks' bytes: the whole blocks that came are written, here and on
  // the partners (which take a write only with its blocks' bytes), and the initiator learns
  // of the rest from the residual.
  const uint32_t block_size = StorageBlockSize();
  const uint32_t data = TransferRoom(*command);
  const uint32_t blocks = static_cast<uint32_t>(std::min<uint64_t>(range.blocks, data / block_size));
  task->SetCommandBytes(CommandBytes(range, block_size));
  if (blocks != range.blocks) {
    LogAlways("%s: %u blocks came with %u bytes of data; %u blocks are written.", kName,
              range.blocks, command->m_DataTransferLength, blocks);
  }
  if (FinishEmptyTransfer(command, BlockRange{range.first_block, blocks})) return 0;
  command->m_DataTransferLength = blocks * block_size;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  WaitForClientTrafficQuantum(*this, m_PartnerNodes);
  const uint32_t result = SendMirroredWrite(task, range.first_block, blocks);
  LogDetail("<<< %s ", kName);
  return result;
}

}  // namespace duplane
