// The shadow-copy command (operation 0xF1) as a mirrored device receives it from a requester on
// a served disk: the sub-commands the device answers itself, coordinating its partners, and
// those it forwards to its underlying storage, which keeps the snapshots.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_task_start.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/snapshot_tasks.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane {
namespace {

using vss_protocol::VssCdbWord;

// Paired with the illegal-request key in IllegalField, so a refusal points at the content of the
// command; Failed uses zero codes instead.
constexpr uint8_t kAscInvalidCommandField = 0x24;
constexpr uint32_t kErrorNotImplementedHere = 1003;  // the requester's "cannot complete"
constexpr uint32_t kErrorAbortedByRequester = 1359;
constexpr uint32_t kSerialIdLength = 20;
// Offsets of the expose and hide payloads.
constexpr size_t kExposeSerialId = 20, kExposeTargetName = 60, kExposeTargetNameSize = 260;
// The hide payload has its serial right behind the four-byte version word; the expose payload has
// it at 20.
constexpr size_t kHideSerialId = 4;

void Good(ssc::LUMIVANE_SCSI_COMMAND* command) { command->m_ScsiStatus = ssc::kScsiGood; }

void IllegalField(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidCommandField, 0);
}

// For work that failed on the device's side. The key is NO SENSE rather than ILLEGAL REQUEST, so
// the requester is not told that its command was malformed.
void Failed(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseNoSense, 0, 0);
}

// Changes the command's own CDB, least significant byte first: 1359 (0x54F) is stored as 4F 05 00
// 00. Whoever is handed the same command afterwards sees the new word, which OnScsiOp_VssAbort
// relies on when it forwards.
void PutCdbWord(ssc::LUMIVANE_SCSI_COMMAND* command, int offset, uint32_t value) {
  PutLittleEndian(command->m_Cdb + offset, value, 4);
}

// The data of at least `minimum` bytes, or null (logged, refused) when it is shorter.
uint8_t* AnswerRoom(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t minimum, const char* method,
                    const char* text) {
  const uint32_t length = TransferRoom(*command);
  if (length < minimum) {
    // `text` is the format string, so each caller's text must take a string and two ints in this
    // order: method, actual length, minimum.
    LogAlways(text, method, static_cast<int>(length), static_cast<int>(minimum));
    IllegalField(command);
    return nullptr;
  }
  return FirstDataBuffer(*command);
}

// `data` must have room for four bytes, which callers ensure through AnswerRoom. The transfer
// length drops to 4 even when the requester offered a larger buffer.
void AnswerWord(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data, uint32_t value) {
  PutLittleEndian(data, value, 4);
  command->m_DataTransferLength = 4;
  Good(command);
}

// Looks at the first byte alone, so the caller must have checked the payload length before.
bool SerialIdEmpty(const uint8_t* at) { return at[0] == 0; }

}  // namespace

// The signal kind in the CDB picks one of three courses: an abort signal is handed to
// OnScsiOp_VssAbort, a release is answered at once, and any other value starts the snapshot task.
// The command is answered when the task has started, not when the snapshot exists.
uint32_t CHADevice::OnScsiOp_VssCommitSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssCommitSnapshot";
  FunctionTracer trace(kName);
  switch (command->m_Cdb[vss_protocol::kVssSignalKindOffset]) {
    case vss_protocol::kVssSignalAbort:
    case vss_protocol::kVssSignalAgentAbort:
      // The storage and the partners see it as the abort it is, never as a commit.
      command->m_Cdb[vss_protocol::kVssSubCodeOffset] = vss_protocol::kVssAbort;
      return OnScsiOp_VssAbort(command);
    case vss_protocol::kVssSignalRelease:
      Good(command);  // the requester lets its snapshot go: nothing to take
      return 0;
    default:
      break;
  }
  uint64_t task_id = 0;
  uint32_t detail = 0;
  bool running = false;
  const uint32_t vss_id = VssCdbWord(command->m_Cdb, vss_protocol::kVssSnapshotIdOffset);
  const uint32_t started = StartSnapshotTask<CAsyncTaskGlobalCreateSnapshot>(
      *this, kName, "%s: new(std::nothrow)  CAsyncTaskGlobalCreateSnapshot(..) failed!", &task_id,
      &detail,
      [&](CAsyncTaskGlobalCreateSnapshot& task) {
        return task.Init(this, 0, "", "", kSnapshotTypeUser, 0, vss_id, 1, 1, 0);
      },
      &running);
  // The requester takes GOOD for a snapshot on its way, whose own failure shows in the task's
  // status: a task that did not start says so at once.
  if (!running) {
    // The verdict comes from `running`; the two codes only explain it in the log.
    LogAlways("%s: Unable to start the snapshot task (0x%x/0x%x)!", kName, started, detail);
    Failed(command);
    return 0;
  }
  Good(command);
  return 0;
}

// Answers with the local snapshot id when this node and its partners all want the snapshot,
// otherwise with 0. If the local storage reports id 7 and two synchronized partners answer 1 and
// 1, the word is 7; if they answer 1 and 0, it is 0.
uint32_t CHADevice::OnScsiOp_VssIsSnapshotNeeded(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssIsSnapshotNeeded";
  FunctionTracer trace(kName);
  // Comes before the buffer check, so a query refused for a short buffer still counts as a sign of
  // life.
  vss_tracker_.Heartbeat();
  uint8_t* data =
      AnswerRoom(command, 4, kName, "%s: Buffer size = %d bytes, must be at least %d bytes !\n");
  if (data == nullptr) return 0;
  // Both start false, so storage without snapshot support leads to a GOOD answer of 0, not to an
  // error.
  bool partners_need = false, local_need = false;
  uint32_t id = 0;
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    // Starts as true because partners can only veto: with no synchronized partner the local
    // storage decides alone.
    partners_need = true;
    for (CHAPartnerNode* node : m_PartnerNodes) {
      if (node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
      uint32_t needed = 0, partner_id = 0;
      // A partner that cannot be asked is passed over and does not veto.
      if (node->SendGetVssInfoCommand(&needed, &partner_id) != os::kErrorSuccess) continue;
      LogAlways("%s: Partner node '%s': Snapshot bVssIsSnapshotNeeded = %u, ulVssSnapshotId = %u.",
                kName, node->Name(), needed, partner_id);
      if (needed == 0) {
        // One refusal settles the answer, so the remaining partners are not queried.
        partners_need = false;
        break;
      }
    }
    // When this node is not synchronized itself, `local_need` stays false and the answer is 0
    // whatever the partners said.
    if (get_sync_status() == HA_SYNC_STATUS_SYNCHRONIZED) {
      m_StorageDevice.IsVssSnapshotNeeded(&local_need, &id);
    }
  }
  LogAlways("%s: bIsSnapshotNeeded = %u, bIsLocalSnapshotNeeded = %u.", kName,
            partners_need ? 1u : 0u, local_need ? 1u : 0u);
  AnswerWord(command, data, partners_need && local_need ? id : 0);
  return 0;
}

// Tells the local storage first and then each partner node, with no check of sync status, unlike
// the other loops over m_PartnerNodes. The command is answered GOOD whatever those calls return.
uint32_t CHADevice::OnScsiOp_VssSnapshotInProgress(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_VssSnapshotInProgress");
  vss_tracker_.Heartbeat();
  m_StorageDevice.SendVssInProgressCommand();
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* node : m_PartnerNodes) node->SendPartnerNotificationCommand();
  Good(command);
  return 0;
}

bool CHADevice::KeepsVssSnapshots() {
  // Loaded once, so both comparisons judge the same value even if the state changes meanwhile.
  // State 1 or 2 is enough on its own; in any other state the storage's feature flag decides.
  const uint32_t tracking = tracker_state.load();
  return tracking == 1 || tracking == 2 ||
         m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
}

// Unlike OnScsiOp_VssCommitSnapshot, this creates the snapshot within the call, so the requester's
// answer already carries the result: status and sense, plus the error word in the CDB.
uint32_t CHADevice::OnScsiOp_VssCommitSnapshotImplicitly(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssCommitSnapshotImplicitly";
  FunctionTracer trace(kName);
  if (!KeepsVssSnapshots()) {
    PutCdbWord(command, vss_protocol::kVssErrorOffset, kErrorNotImplementedHere);
    IllegalField(command);
    return 0;
  }
  uint32_t sync_id = 0;
  const uint32_t created = CreateSynchronousSnapshot(0, "VSS snapshot", "VSS snapshot",
                                                     kSnapshotTypeUser, 1, 0, &sync_id, 0, 0, 1, 0);
  // Written before the result is tested, so the word is also set to 0 on success and no earlier
  // value in that place can pass for an error.
  PutCdbWord(command, vss_protocol::kVssErrorOffset, created);
  if (created != 0) {
    LogAlways("%s: Unable to create a snapshot, error code 0x%x!", kName, created);
    Failed(command);
    return 0;
  }
  Good(command);
  return 0;
}

// Uses the same test as OnScsiOp_VssCommitSnapshotImplicitly, so a requester told "supported" here
// is not turned away there for lack of support, as long as the state stays the same. The answer
// needs no data buffer, only the CDB word and the status.
uint32_t CHADevice::OnScsiOp_VssIsSnapshotsSupported(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_VssIsSnapshotsSupported");
  if (!KeepsVssSnapshots()) {
    PutCdbWord(command, vss_protocol::kVssErrorOffset, kErrorNotImplementedHere);
    IllegalField(command);
    return 0;
  }
  PutCdbWord(command, vss_protocol::kVssErrorOffset, 0);
  Good(command);
  return 0;
}

// Shared by expose and hide: `rule` supplies the expected length, version, field offsets and log
// texts. The checks run from length to version to serial, since the later ones read inside the
// buffer. A nonzero return means that no sense was built here; DispatchShadowCopyCommand does
// that.
uint32_t CHADevice::ForwardVssPayload(ssc::LUMIVANE_SCSI_COMMAND* command,
                                      const VssPayloadRule& rule) {
  LogAlways("%s", rule.entered);
  const uint32_t length = TransferRoom(*command);
  uint8_t* data = FirstDataBuffer(*command);
  // The length must match exactly, so a longer payload is refused as well. This check also covers
  // the reads at the rule's offsets below, which must therefore lie within rule.length.
  if (data == nullptr || length != rule.length) {
    LogAlways("%s", rule.bad_length);
    return os::kErrorInvalidParameter;
  }
  if (static_cast<uint32_t>(LittleEndian(data, 4)) != rule.version) {
    LogAlways("%s", rule.bad_version);
    return os::kErrorInvalidParameter;
  }
  if (SerialIdEmpty(data + rule.serial_id)) {
    LogAlways("%s", rule.empty_serial);
    return os::kErrorInvalidParameter;
  }
  // Offset 0 means that the payload has no target name; it cannot be a real name offset because
  // the version word is there. An empty name is replaced by this device's own, in the requester's
  // buffer, before the command is forwarded.
  if (rule.target_name != 0 && data[rule.target_name] == 0) {
    const std::string own = TargetName();
    // At most 259 of the field's 260 bytes are written; a longer name is cut, and the bytes behind
    // the copied text stay as the requester sent them.
    std::memcpy(data + rule.target_name, own.c_str(),
                std::min(own.size(), kExposeTargetNameSize - 1));
  }
  if (m_StorageDevice.ForwardSscCommand(command, nullptr, nullptr) != 0) {
    // A serial may fill all 20 bytes with no terminator, so its length is bounded before it
    // becomes a string for the log.
    const std::string serial(
        reinterpret_cast<const char*>(data + rule.serial_id),
        strnlen(reinterpret_cast<const char*>(data + rule.serial_id), kSerialIdLength));
    LogAlways(rule.forward_failed, serial.c_str());
    return os::kErrorFunctionFailed;
  }
  return 0;
}

uint32_t CHADevice::OnScsiOp_VSS_Expose_Snapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_VSS_Expose_Snapshot");
  // Filled by position: the five texts, then length, version 2, serial offset and target name
  // offset. A new member in VssPayloadRule must keep this order in both tables.
  static const VssPayloadRule kExpose = {
      "COMMAND_VSS_EXPOSE_SNAPSHOT...\n",
      "Snapshot exposing failed! Invalid command. Size of the command structure is not valid.\n",
      "Snapshot exposing failed! Unsupported version of ExposeSnapshot command received.\n",
      "Snapshot exposing failed! Empty BaseDeviceSerialID.\n",
      "Snapshot exposing failed! execScsiCommand failed on endpoint device with SerialID = %s.\n",
      vss_protocol::kVssExposePayloadLength,
      2,
      kExposeSerialId,
      kExposeTargetName};
  return ForwardVssPayload(command, kExpose);
}

uint32_t CHADevice::OnScsiOp_VSS_Hide_Snapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_VSS_Hide_Snapshot");
  // Version is 1 here against 2 for expose, and the closing 0 switches off the filling in of a
  // target name.
  static const VssPayloadRule kHide = {
      "COMMAND_VSS_HIDE_SNAPSHOT...\n",
      "Snapshot hiding failed! Invalid command. Size of the command structure is not valid.\n",
      "Snapshot hiding failed! Unsupported version of HideSnapshot command received.\n",
      "Snapshot hiding failed! Empty BaseDeviceSerialID.\n",
      "Snapshot hiding failed! execScsiCommand failed on endpoint device with SerialID = %s.\n",
      vss_protocol::kVssHidePayloadLength,
      1,
      kHideSerialId,
      0};
  return ForwardVssPayload(command, kHide);
}

// Finds the last user snapshot in the local list that each synchronized SYNCH_MIRROR partner holds
// too. With local user ids 5, 6, 7 and one partner holding 5 and 6, id 7 fails the test and 6 is
// the answer. If no id is common to all, the answer is 0 with GOOD status.
uint32_t CHADevice::OnScsiOp_VssGetLastSnapshotId(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssGetLastSnapshotId";
  FunctionTracer trace(kName);
  uint8_t* data = AnswerRoom(
      command, 4, kName, "%s: Read/Write buffer size = %d bytes, must be at least %d bytes !\n");
  if (data == nullptr) return 0;
  std::vector<SnapshotInformation> local;
  if (const uint32_t listed = m_StorageDevice.GetSnapshotsList(&local, true)) {
    LogAlways("%s: m_StorageDevice.GetSnapshotsList() failed, error code 0x%x!", kName, listed);
    Failed(command);
    return 0;
  }
  std::vector<std::vector<SnapshotInformation>> partner_lists;
  {
    // Held only while the nodes are queried; the comparison below works on the collected lists and
    // needs no lock.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* node : m_PartnerNodes) {
      if (node->GetNodeType() != SYNCH_MIRROR ||
          node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
        continue;
      }
      std::vector<SnapshotInformation> list;
      // One failed query fails the whole command: without that partner's list no id can be
      // confirmed as common. OnScsiOp_VssIsSnapshotNeeded is more lenient and skips such a
      // partner.
      if (const uint32_t listed = node->SendGetSnapshotsListCommand(&list)) {
        LogAlways("%s: pPartner->SendGetSnapshotsListCommand() failed, error code 0x%x!", kName,
                  listed);
        Failed(command);
        return 0;
      }
      partner_lists.push_back(std::move(list));
    }
  }
  // The id alone is not enough: the partner's entry must be of a user type as well.
  const auto held_by = [](const std::vector<SnapshotInformation>& list, uint32_t sync_id) {
    return std::any_of(list.begin(), list.end(), [&](const SnapshotInformation& s) {
      return IsUserSnapshotType(s.type) && s.sync_id == sync_id;
    });
  };
  uint32_t last = 0;
  // Walks from the end of the list, so the first match is the last one in list order.
  for (auto it = local.rbegin(); it != local.rend(); ++it) {
    if (!IsUserSnapshotType(it->type)) continue;
    // Is true for an empty set of lists, so without an eligible partner the last local user
    // snapshot wins.
    if (std::all_of(partner_lists.begin(), partner_lists.end(),
                    [&](const auto& list) { return held_by(list, it->sync_id); })) {
      last = it->sync_id;
      break;
    }
  }
  LogAlways("%s: last user snapshot ID = 0x%x.", kName, last);
  AnswerWord(command, data, last);
  return 0;
}

// Looks the CDB's snapshot id up in the local storage alone; no partner is asked.
uint32_t CHADevice::OnScsiOp_VssGetSerialIdOfSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssGetSerialIdOfSnapshot";
  FunctionTracer trace(kName);
  uint8_t* data =
      AnswerRoom(command, kSerialIdLength, kName,
                 "%s: Read/Write buffer size = %d bytes, must be at least %d bytes !\n");
  if (data == nullptr) return 0;
  SnapshotInformation snapshot{};
  const uint32_t sync_id = VssCdbWord(command->m_Cdb, vss_protocol::kVssSnapshotIdOffset);
  if (const uint32_t found = m_StorageDevice.GetSnapshotInfoBySyncId(sync_id, &snapshot)) {
    LogAlways("%s: GetSnapshotInfoBySyncId() failed, error code 0x%x!", kName, found);
    Failed(command);
    return 0;
  }
  // The precision in the format stops the log at 20 characters, as the field need not end in a
  // terminator.
  LogAlways("%s: snapshot serial ID = '%.20s'", kName, snapshot.serial_id);
  // Copies the raw 20 bytes without adding a terminator; AnswerRoom has made sure that they fit.
  std::memcpy(data, snapshot.serial_id, kSerialIdLength);
  command->m_DataTransferLength = kSerialIdLength;
  Good(command);
  return 0;
}

// Reached directly from the dispatcher and from OnScsiOp_VssCommitSnapshot for its abort signals.
// Locks are taken in the order partner_lock, snapshots, snapshot list, and are released in reverse
// on return. Only a failure to list the local snapshots ends it early; later failures are logged
// and the abort goes on to the remaining nodes.
uint32_t CHADevice::OnScsiOp_VssAbort(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssAbort";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  // The sections keep an abort from crossing a snapshot's creation on any node.
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  CDistributedCriticalSectionScope snapshot_list(locks_ ? locks_->m_pDistCritSectSnapshotList.get()
                                                        : nullptr);
  std::vector<SnapshotInformation> local;
  if (const uint32_t listed = m_StorageDevice.GetSnapshotsList(&local, true)) {
    LogAlways(
        "%s: EXITing with failure, m_StorageDevice.GetSnapshotsList() failed, error code "
        "0x%x!",
        kName, listed);
    Failed(command);
    return 0;
  }
  const uint32_t sync_id = VssCdbWord(command->m_Cdb, vss_protocol::kVssSnapshotIdOffset);
  if (std::none_of(local.begin(), local.end(),
                   [&](const SnapshotInformation& s) { return s.sync_id == sync_id; })) {
    // Only logged: the abort is still forwarded, as a partner may hold a snapshot that this node
    // does not list.
    LogAlways("%s: Snapshot (id 0x%x) wasn't found!", kName, sync_id);
  }
  const uint32_t error = VssCdbWord(command->m_Cdb, vss_protocol::kVssErrorOffset);
  LogAlways("%s: WinErrorCode is 0x%x.", kName, error);
  // Any nonzero code is replaced by 1359, after the original has been logged and before the
  // command is forwarded, so the storage and the partners receive the same word. A zero stays
  // zero.
  if (error != 0) PutCdbWord(command, vss_protocol::kVssErrorOffset, kErrorAbortedByRequester);
  // Both results count: the forwarding can succeed while the storage ends the command with a
  // status other than GOOD.
  if (m_StorageDevice.ForwardSscCommand(command, nullptr, nullptr) != 0 ||
      command->m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: Local vss abort command has failed.", kName);
  }
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
    // Preset to a value that is not GOOD, so a status left unfilled cannot pass for success.
    uint8_t status = 0xFF;
    uint8_t sense[18] = {};
    const uint32_t sent = node->SendForwardClientDataOutCommand(command, &status, sense);
    if (sent != 0 || status != ssc::kScsiGood) {
      LogAlways("%s: Remote(%s) vss abort command has failed.", kName, node->Name());
    }
    // Only a failed send is treated as trouble with the partner; one that received the abort and
    // refused it is merely logged. partner_lock is still held for reading during this call.
    if (sent != 0) SolvePartnerCmdSendFailure(node);
  }
  // An aborted snapshot is not taken, whatever the storage or a partner made of the abort (each
  // refusal is logged above): the requester asked for none, and its abort is done.
  Good(command);
  return 0;
}

// The state from PrepearStorageBeforeSnapshot travels in the data word under a GOOD status, so a
// requester must read the word to learn the outcome.
uint32_t CHADevice::OnScsiOp_VssPrepareSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static constexpr char kName[] = "CHADevice::OnScsiOp_VssPrepareSnapshot";
  FunctionTracer trace(kName);
  uint8_t* data =
      AnswerRoom(command, 4, kName, "%s: Buffer size = %d bytes, must be at least %d bytes !\n");
  if (data == nullptr) return 0;
  // Stays held until return because `partners` holds bare node pointers that are used in the
  // preparation.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetNodeType() == SYNCH_MIRROR &&
        node->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
      partners.push_back(node);
    }
  }
  const uint32_t state = PrepearStorageBeforeSnapshot(partners, true, true);
  LogAlways("%s: Prepare before snapshot operation state: 0x%x.", kName, state);
  AnswerWord(command, data, state);
  return 0;
}

// Checks the signature before it looks at the sub-code. Each path returns 0: success or refusal
// reaches the requester through the command's status and sense, not through this return value.
uint32_t CHADevice::DispatchShadowCopyCommand(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  if (!vss_protocol::IsSignedVssCdb(command->m_Cdb)) {
    LogAlways("%s: LV_VSS_COMMAND: Invalid signature (%08x)!\n", kName,
              VssCdbWord(command->m_Cdb, vss_protocol::kVssSignatureOffset));
    IllegalField(command);
    return 0;
  }
  // Read before any handler runs, since OnScsiOp_VssCommitSnapshot may overwrite this byte with
  // the abort code.
  const uint8_t operation = command->m_Cdb[vss_protocol::kVssSubCodeOffset];
  switch (operation) {
    case vss_protocol::kVssCommitSnapshot:
      return OnScsiOp_VssCommitSnapshot(command);
    case vss_protocol::kVssIsSnapshotNeeded:
      return OnScsiOp_VssIsSnapshotNeeded(command);
    case vss_protocol::kVssSnapshotInProgress:
      return OnScsiOp_VssSnapshotInProgress(command);
    case vss_protocol::kVssCommitSnapshotImplicitly:
      return OnScsiOp_VssCommitSnapshotImplicitly(command);
    case vss_protocol::kVssIsSnapshotsSupported:
      return OnScsiOp_VssIsSnapshotsSupported(command);
    case vss_protocol::kVssExposeSnapshot:
    case vss_protocol::kVssHideSnapshot: {
      const uint32_t result = operation == vss_protocol::kVssExposeSnapshot
                                  ? OnScsiOp_VSS_Expose_Snapshot(command)
                                  : OnScsiOp_VSS_Hide_Snapshot(command);
      // Covers all failures of ForwardVssPayload alike, from a bad length to a failed forward;
      // only the log tells them apart.
      if (result != 0) SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0, 0);
      return 0;
    }
    case vss_protocol::kVssGetLastSnapshotId:
      return OnScsiOp_VssGetLastSnapshotId(command);
    case vss_protocol::kVssGetSerialIdOfSnapshot:
      return OnScsiOp_VssGetSerialIdOfSnapshot(command);
    case vss_protocol::kVssAbort:
      return OnScsiOp_VssAbort(command);
    case vss_protocol::kVssPrepareSnapshot:
      return OnScsiOp_VssPrepareSnapshot(command);
    default:
      LogAlways("%s: VSS command 0x%x is not supported!", kName, operation);
      // Uses code 0x20 instead of IllegalField's 0x24, so an unknown sub-command can be told from
      // a bad signature.
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
      return 0;
  }
}

}  // namespace duplane
