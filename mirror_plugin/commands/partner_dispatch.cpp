// The receiving side of the partner wire format: who sent a partner command, the dispatch of a
// control command to its receiver with the answer in status and sense, and the execution of a
// partner data write on the local storage.
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/reader_dispatch.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr uint8_t kAscVendorVersion = 0xA1;
constexpr uint32_t kReplicationStatsLength = 32;

// The partner that sent `command`: its session's initiator name in `*name`.
SessionKind IdentifySender(CHADevice& device, const ssc::LUMIVANE_SCSI_COMMAND& command,
                           std::string* name) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  name->assign(session != nullptr && session->InitiatorName != nullptr ? session->InitiatorName
                                                                       : "");
  return session != nullptr ? device.ClassifySession(session) : SessionKind::kClient;
}

// A refused sender's line, bounded per kind however often it sends (an impostor may send
// without end).
void LogRefusedSender(const char* method, SessionKind sender, const std::string& name) {
  static RefusalLogLimit impostor, stranger;
  if (sender == SessionKind::kImpostor) {
    LogRefusal(impostor,
               "%s: The request of '%s' was refused: its session did not prove that partner's "
               "link credentials!",
               method, name.c_str());
  } else {
    LogRefusal(stranger,
               "%s: The request could not be performed because there is no such partner as '%s'!",
               method, name.c_str());
  }
}

// The kinds of partner command the dispatch or the command's receiver refuses for what it holds.
enum class RefusedCommand {
  kCdbLength,
  kUnknownCode,
  kAccessDenied,
  kBadLength,
  kVersion,
  kFailed,
  kInvalidParameter,
  kUnprocessed,
  kKinds
};

// The lines of refused partner commands, bounded per kind however often they come.
RefusalLogLimit& RefusedCommandLines(RefusedCommand kind) {
  static RefusalLogLimit lines[static_cast<size_t>(RefusedCommand::kKinds)];
  return lines[static_cast<size_t>(kind)];
}

// The command's data buffer when it holds the transfer length (none is needed for none).
bool DataFits(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_DataTransferLength == 0) return true;
  return command.m_DataBuffers.Count >= 1 && command.m_DataBuffers.Buffers != nullptr &&
         command.m_DataBuffers.Buffers[0].Ptr != nullptr &&
         command.m_DataBuffers.Buffers[0].Size >= command.m_DataTransferLength;
}

}  // namespace

bool CHADevice::FindPartnerNodeByTargetName(std::string_view name, bool* holds_link_secret,
                                             uint64_t* held_since_ms, bool* must_prove) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->Name() == name) {
      *holds_link_secret = partner->LinkSecretHeld();
      *held_since_ms = partner->LinkSecretHeldSince();
      *must_prove = partner->MustProveLink();
      return true;
    }
  }
  return false;
}

SessionKind CHADevice::ClassifySession(const ssc::SessionInfo* session) {
  if (session == nullptr || session->InitiatorName == nullptr) return SessionKind::kClient;
  bool holds_link_secret = false;
  uint64_t held_since_ms = 0;
  bool must_prove = false;
  if (!FindPartnerNodeByTargetName(session->InitiatorName, &holds_link_secret, &held_since_ms, &must_prove)) {
    return SessionKind::kClient;
  }
  if (ProvedPartnerLink(session, session->InitiatorName)) return SessionKind::kPartner;
  if (holds_link_secret) return SessionBeforeLinkSecret(session, held_since_ms);
  // The partner was given a secret (at the mirror's creation, or by the administrator's pairing)
  // that this node lost: anyone may log in under its name, and only the administrator's pairing
  // of the two gives them one again.
  if (must_prove) return SessionKind::kImpostor;
  if (!name_only_noted_.exchange(true)) {
    LogAlways("%s: A partner of %s holds no link secret: its sessions are told apart by the "
              "initiator name only until the administrator pairs the two.",
              "CHADevice::ClassifySession", TargetName().c_str());
  }
  return SessionKind::kPartner;
}


uint32_t CHADevice::StorageBlockSize() {
  uint32_t size = storage_block_size_.load();
  if (size != 0) return size;
  uint64_t blocks = 0;
  uint32_t logical = 0, physical = 0, provisioning = 0, zeros = 0;
  size = m_StorageDevice.GetSizeEx(&blocks, &logical, &physical, &provisioning, &zeros) == 0 &&
                 logical != 0
             ? logical
             : 512;
  storage_block_size_ = size;
  return size;
}

void CHADevice::OnScsiOp_CustomControl(ssc::LUMIVANE_SCSI_COMMAND* p_pSsc) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl";
  FunctionTracer trace(kName);
  LV_ASSERT(p_pSsc != nullptr);
  if (p_pSsc == nullptr) return;
  std::string sender;
  const SessionKind who = IdentifySender(*this, *p_pSsc, &sender);
  if (who != SessionKind::kPartner) {
    LogRefusedSender(kName, who, sender);
    SscPort_BuildErrorSense(p_pSsc, ssc::kSenseNoSense, 0, 0);
    return;
  }
  if (p_pSsc->CdbLength != kPartnerCdbLength) {
    LogRefusal(RefusedCommandLines(RefusedCommand::kCdbLength),
               "%s: The partner '%s' sent a control request with a CDB of %u bytes!", kName,
               sender.c_str(), p_pSsc->CdbLength);
    SscPort_BuildErrorSense(p_pSsc, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  const PartnerControlCdb control = *DecodePartnerControlCdb(p_pSsc->m_Cdb);
  const char* command_name = GetPartnerCommandName(control.code);
  LogDetail("%s: Control request was accepted from the '%s' partner.", kName, sender.c_str());
  LogDetail("%s: Processing the %s v. %u control request (%s).", kName, command_name,
            control.version, GetPartnerCommandDescription(control.code));
  if (!IsPartnerCommandCode(control.code)) {
    // A code that is no printable character (0 would end the line) shows as '?'.
    const int shown = std::isprint(control.code) ? control.code : '?';
    LogRefusal(RefusedCommandLines(RefusedCommand::kUnknownCode),
               "%s: Unable to handle a %c command. The request is not supported!", kName, shown);
    return;
  }
  uint32_t result = kPartnerResultSuccess;
  if (!DataFits(*p_pSsc)) {
    result = kPartnerResultBadLength;  // a transfer length beyond the data it came with
  } else if (control.code == COMMAND_HA_GET_REPLICATION_STATS) {
    const uint32_t state = tracker_state.load();
    if (node_type() != SYNCH_MIRROR || change_tracker == nullptr || (state != 1 && state != 2)) {
      // Without statistics the sender must not read the untouched buffer as some.
      result = kPartnerResultFailed;
    } else if (p_pSsc->m_DataTransferLength < kReplicationStatsLength) {
      result = kPartnerResultBadLength;
    } else {
      ReplicationState replication;
      const uint32_t stats = change_tracker->GetReplicationState(&replication);
      if (stats == 0) {
        auto* reply = static_cast<uint8_t*>(p_pSsc->m_DataBuffers.Buffers[0].Ptr);
        PutLittleEndian(reply, static_cast<uint32_t>(replication.status), 4);
        PutLittleEndian(reply + 4, replication.pending, 4);
        PutLittleEndian(reply + 8, replication.last_replicated, 8);
        PutLittleEndian(reply + 16, replication.replicating, 8);
        PutLittleEndian(reply + 24, replication.next_scheduled, 8);
        p_pSsc->m_DataTransferLength = kReplicationStatsLength;
      }
      result = stats == 0 ? kPartnerResultSuccess : kPartnerResultFailed;
    }
  } else {
    result = RunPartnerReceiver(control.code, p_pSsc);
    if (control.code == COMMAND_HA_PARTNER_NOTIFICATION) return;
  }
  switch (result) {
    case kPartnerResultSuccess:
      p_pSsc->m_ScsiStatus = ssc::kScsiGood;
      p_pSsc->m_RequestStatus = ssc::kRequestSuccess;
      break;
    case kPartnerResultAccessDenied:
      LogRefusal(RefusedCommandLines(RefusedCommand::kAccessDenied),
                 "%s: Access is denied. There is no such partner as '%s' or it is not allowed to "
                 "issue the %s kind of requests!",
                 kName, sender.c_str(), command_name);
      SscPort_BuildErrorSense(p_pSsc, ssc::kSenseNoSense, 0, 0);
      break;
    case kPartnerResultBadLength:
      LogRefusal(RefusedCommandLines(RefusedCommand::kBadLength),
                 "%s: The partner issued a %s v. %u command but the command length is incorrect.",
                 kName, command_name, control.version);
      SscPort_BuildErrorSense(p_pSsc, ssc::kSenseIllegalRequest, 0x21, 0);
      break;
    case kPartnerResultVersionNotSupported:
      LogRefusal(RefusedCommandLines(RefusedCommand::kVersion),
                 "%s: The partner issued a %s request, but the version  number(0x%X) is invalid. "
                 "The local node has a 0x%X version.",
                 kName, command_name, control.version, kLocalPartnerProtocolVersion);
      SscPort_BuildErrorSense(p_pSsc, ssc::kSenseAbortedCommand, kAscVendorVersion, 0);
      break;
    case kPartnerResultFailed:
      LogRefusal(RefusedCommandLines(RefusedCommand::kFailed),
                 "%s: Unable to process the request. Handler failed during execution!", kName);
      SscPort_BuildErrorSense(p_pSsc, ssc::kSenseNoSense, 0, 0);
      break;
    case kPartnerResultInvalidParameter:
      // A request the receiver refused must not reach the sender as done.
      LogRefusal(RefusedCommandLines(RefusedCommand::kInvalidParameter),
                 "%s: The partner issued a %s v. %u command with an invalid parameter.", kName,
                 command_name, control.version);
      SscPort_BuildErrorSense(p_pSsc, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList,
                              0);
      break;
    default:
      // A receiver that set the status itself keeps it. Any other result is a failure the
      // table has no sense for (a task not allocated, a tracker not running): the command
      // must not complete as GOOD, so it gets the failure's sense.
      if (p_pSsc->m_RequestStatus == ssc::kRequestPending &&
          p_pSsc->m_ScsiStatus == ssc::kScsiGood) {
        LogRefusal(RefusedCommandLines(RefusedCommand::kUnprocessed),
                   "%s: Unable to process the %s request (error code %u)!", kName, command_name,
                   result);
        SscPort_BuildErrorSense(p_pSsc, ssc::kSenseNoSense, 0, 0);
      }
      break;
  }
}

uint32_t CHADevice::OnScsiOp_CustomWrite(CSscRequestTask* p_pSscRequestTask) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomWrite";
  FunctionTracer trace(kName);
  LV_ASSERT(p_pSscRequestTask != nullptr);
  if (p_pSscRequestTask == nullptr || p_pSscRequestTask->GetSsc() == nullptr) return 0;
  ssc::LUMIVANE_SCSI_COMMAND* command = p_pSscRequestTask->GetSsc();
  std::string sender;
  const SessionKind who = IdentifySender(*this, *command, &sender);
  if (who != SessionKind::kPartner) {
    // A mirror write from anyone but a partner would change one node's copy alone.
    LogRefusedSender(kName, who, sender);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
    return 0;
  }
  if (command->CdbLength != kPartnerCdbLength) {
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return 0;
  }
  const PartnerWriteCdb write = *DecodePartnerWriteCdb(command->m_Cdb);
  LogDetail("%s: SCSIOP_LV_HA_WRITE_COMMAND - Offset: 0x%" PRIX64 ", Length: 0x%X, WriteType: %u",
            kName, write.first_block, write.blocks, write.write_type);
  if (write.write_type == kPartnerWriteSynchronized && node_type() == 2) return 0;
  if (write.write_type == kPartnerWriteSynchronization) {
    const bool replica_with_snapshots =
        node_type() == 2 && m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
    if (!replica_with_snapshots && !IsSyncProgressPollingActive()) {
      LogAlways("%s: Unable to process the synchronization write request, the state polling "
                "thread is not active!",
                kName);
      SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscNotReady, 0);
      ShutdownCurrentNode(true, true, nullptr, true);
      return 0;
    }
    // A copy past this node's end comes from a partner that serves a larger device: a resize
    // this node missed. Taken, it would bring the node in step serving the old size beside
    // partners that serve the new one; refused, the synchronisation fails and is tried again
    // until the node's own repeated resize has grown it.
    m_StorageLock.enter_reader();
    const uint64_t capacity = m_ullCapacityInBlocks;
    m_StorageLock.release_reader();
    if (RefuseRangeBeyond(kName, command, BlockRange{write.first_block, write.blocks}, capacity)) {
      return 0;
    }
  }
  const uint64_t bytes = uint64_t{write.blocks} * StorageBlockSize();
  if (write.blocks == 0 || bytes != command->m_DataTransferLength || !DataFits(*command)) {
    LogAlways("%s: The partner '%s' sent %u blocks with %u bytes of data!", kName, sender.c_str(),
              write.blocks, command->m_DataTransferLength);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return 0;
  }
  AwaitJournalRoom_i();
  // On a partner link's reader, a write that would wait for a copy in its blocks, or for an
  // earlier write of them, is taken on by the device's own threads from the start.
  const bool on_reader = OnConnectionReader();
  if (!on_reader) {
    m_BlocksBarrier.EnterBarrier(p_pSscRequestTask, write.first_block, write.blocks, false, false);
  } else if (!m_BlocksBarrier.TryEnterBarrier(p_pSscRequestTask, write.first_block, write.blocks,
                                              false)) {
    PartnerWriteOffReader(p_pSscRequestTask);
    return 997;
  }
  StorageReadWriteRequest* request = p_pSscRequestTask->GetStorageReadWriteRequest();
  BuildStorageReadWriteRequest(request, true, write.first_block, write.blocks,
                               command->m_DataBuffers.Buffers[0].Ptr,
                               command->m_DataTransferLength,
                               &CHADevice::SscRequestScsiOpCustomWrite_CompleteCallback,
                               p_pSscRequestTask);
  if (write.force_unit_access) SetForceUnitAccess(request);
  request->record.m_RequestStatus = ssc::kRequestSuccess;
  // A client's write stamped by its node takes its place among the overlapping writes here as
  // on every other node; the synchronisation's copies keep to the barrier alone.
  if (write.stamp != 0 && write.write_type != kPartnerWriteSynchronization) {
    const WriteOrder::Stamp stamp{write.stamp, OriginOfPartnerWrite(sender, write.origin)};
    std::vector<WriteOrder::Range> pieces;
    if (!on_reader) {
      pieces = m_WriteOrder.Enter(p_pSscRequestTask, stamp, write.first_block, write.blocks,
                                  write.origin != 0);
      m_WriteOrder.AwaitEarlier(p_pSscRequestTask);
    } else if (!m_WriteOrder.TryEnter(p_pSscRequestTask, stamp, write.first_block, write.blocks,
                                      write.origin != 0, &pieces)) {
      m_BlocksBarrier.LeaveBarrier(p_pSscRequestTask);
      PartnerWriteOffReader(p_pSscRequestTask);
      return 997;
    }
    if (pieces.size() != 1 || pieces.front().blocks != write.blocks) {
      LogDetail("%s: Later writes took part of the range; %zu pieces are written.", kName,
                pieces.size());
      request->record.m_ScsiStatus = ssc::kScsiGood;
      WritePartnerPieces(&request->record, write.first_block, pieces);  // journals each piece
      m_WriteOrder.Finish(p_pSscRequestTask);
      if (on_reader) {
        CompletePartnerWriteWithoutWaiting(p_pSscRequestTask);
      } else {
        SscRequestScsiOpCustomWrite_Complete(p_pSscRequestTask, false);
      }
      return 997;
    }
  }
  const StorageWriteDispatchScope dispatching;
  if (m_StorageDevice.SendAsyncReadWriteSscCommand(request) != 0) {
    SetStorageMediumError(request);
    SscRequestScsiOpCustomWrite_CompleteCallback(p_pSscRequestTask);
  }
  return 997;
}

void CHADevice::SscRequestScsiOpCustomWrite_CompleteCallback(void* task) {
  auto* request_task = static_cast<CSscRequestTask*>(task);
  CHADevice* device = request_task->device();
  const StorageReadWriteRequest* storage = request_task->GetStorageReadWriteRequest();
  // A synchronous partner's write changed this node's data as a client's write does: the
  // replicator ships it to the asynchronous replica all the same.
  if (storage->record.m_ScsiStatus == ssc::kScsiGood && device->node_type() == SYNCH_MIRROR) {
    device->TrackWrite_i(storage->record);
  }
  device->m_WriteOrder.Finish(request_task);
  // A storage write that ended at once on a partner link's reader, or later on the storage's
  // own thread (written through: the image's flush), ends there only if nothing of its end may
  // wait.
  if (OnConnectionReader() || !DispatchingStorageWrite()) {
    device->CompletePartnerWriteWithoutWaiting(request_task);
    return;
  }
  device->SscRequestScsiOpCustomWrite_Complete(request_task, false);
}

bool CHADevice::WritePartnerPieces(ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t first_block,
                                   const std::vector<WriteOrder::Range>& pieces) {
  const uint32_t block_size = StorageBlockSize();
  auto* data = static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr);
  for (const WriteOrder::Range& piece : pieces) {
    const uint32_t bytes = piece.blocks * block_size;
    uint8_t status = ssc::kScsiGood;
    const uint32_t sent = m_StorageDevice.SendReadWriteSscCommand(
        piece.first, piece.blocks, block_size, data + (piece.first - first_block) * block_size,
        bytes, &status, command->m_SenseInfoBuffer, true);
    if (sent != 0 && status == ssc::kScsiGood) {
      command->m_ScsiStatus = ssc::kScsiCheckCondition;
      command->m_SenseInfoBufferLength = SscPort_BuildErrorSenseBuffer(
          command->m_SenseInfoBuffer, ssc::kFixedSenseLength, ssc::kSenseMediumError, 0, 0);
      return false;
    }
    if (status != ssc::kScsiGood) {
      command->m_ScsiStatus = status;
      return false;
    }
    // Only what was written goes to the journal: the blocks a later write took hold its data.
    if (node_type() == SYNCH_MIRROR) {
      TrackWrite_i(piece.first, piece.blocks, data + (piece.first - first_block) * block_size, bytes,
                   true);
    }
  }
  return true;
}

}  // namespace duplane
