// The receivers of a partner's questions and requests about this node's snapshots: the list
// that a node being restored from this one matches its own against, and this node's copies of
// the snapshots that the partner makes and removes on all nodes, each as a task that the partner
// then polls.
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/commands/receiver_tasks.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/snapshot_tasks.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// The first partner protocol version that reads a snapshot record with its last byte.
constexpr uint32_t kFullSnapshotRecordVersion = 132;
// A version 1 creation request ends before the VSS-only flag.
constexpr size_t kSnapshotRequestSizeV1 = snapshot_request::kVssOnly;
// The medium cannot take the snapshot (INCOMPATIBLE MEDIUM INSTALLED).
constexpr uint8_t kAscIncompatibleMedium = 0x30;
// The deletion list: task id, type, count, then the spared synchronisation ids.
constexpr size_t kDeletionListHead = 16;

// Reads four bytes at `offset` with the lowest byte first, so 10 02 00 00 gives 0x210. It knows
// nothing of the buffer's length: a caller compares the command's length with the layout before
// the first read.
uint32_t RequestWord(const uint8_t* request, size_t offset) {
  return static_cast<uint32_t>(LittleEndian(request + offset, 4));
}

}  // namespace

// Answers with a status word, the byte count the list needs, then the records from
// `kSnapshotListHeader` on. Once the header fits, the outcome travels in that status word and the
// command itself succeeds, so the requester has to read the word before it trusts the records.
uint32_t CHADevice::OnScsiOp_CustomControl_GetSnapshotsList(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_GetSnapshotsList";
  FunctionTracer trace(kName);
  // Held until the return, because `requester` is used again below to choose the record size.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  if (version != 1 && version != 2) return kPartnerResultVersionNotSupported;
  const uint32_t length = receiver::Length(*command);
  if (length < kSnapshotListHeader) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  std::vector<SnapshotInformation> snapshots;
  if (const uint32_t listed = GetSnapshots_i(&snapshots, true, true); listed != 0) {
    // A failed enumeration is reported inside the answer, with a needed size of 0 and no records
    // after it.
    PutLittleEndian(answer, listed, 4);
    PutLittleEndian(answer + 4, 0, 4);
    return kPartnerResultSuccess;
  }
  // Only a version 1 request from a partner below 132 gets the old record size. The same partner
  // sending version 2 gets the full record, so the request's version outranks the node's.
  const size_t record = version == 1 && requester->GetPartnerNodeVersion() < kFullSnapshotRecordVersion
                            ? kSnapshotRecordSizeOld
                            : kSnapshotRecordSize;
  const uint64_t needed = uint64_t{record} * snapshots.size();
  // Cannot wrap below zero, since a length shorter than the header was refused above.
  const uint64_t available = length - kSnapshotListHeader;
  // Written before the size check so that a requester with too small a buffer still learns how
  // many bytes the records take. The header is not part of that number.
  PutLittleEndian(answer + 4, needed, 4);
  if (available < needed) {
    LogDetail("%s: Unable to report the snapshots list. The data area passed to the request is "
              "too small(%u instead of %u).",
              kName, static_cast<uint32_t>(available), static_cast<uint32_t>(needed));
    PutLittleEndian(answer, os::kErrorInsufficientBuffer, 4);
    return kPartnerResultSuccess;
  }
  PutLittleEndian(answer, os::kErrorSuccess, 4);
  uint8_t* at = answer + kSnapshotListHeader;
  for (const SnapshotInformation& snapshot : snapshots) {
    // The leading `record` bytes of the structure go out as they lie in memory, so its field order
    // and packing are the wire format. A field moved or inserted would change what partners read.
    std::memcpy(at, &snapshot, record);
    at += record;
  }
  LogDetail("%s: The snapshots list was successfully reported.", kName);
  return kPartnerResultSuccess;
}

// Turns the request into a task under the id the partner chose, and answers as soon as that task
// has started. Success here therefore does not mean that the snapshot exists yet.
uint32_t CHADevice::OnScsiOp_CustomControl_CreateSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_CreateSnapshot";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  // Each version has one exact length, and 0 marks a version that is not known. Version 4, for
  // example, ends in the refusal below before its data is looked at.
  const size_t expected = version == 1   ? kSnapshotRequestSizeV1
                          : version == 2 ? kSnapshotRequestSizeV2
                          : version == 3 ? kSnapshotRequestSizeV3
                                         : 0;
  if (expected == 0) {
    LogAlways("%s: Command version %u doesn't supported!", kName, static_cast<uint32_t>(version));
    return kPartnerResultVersionNotSupported;
  }
  if (receiver::Length(*command) != expected) return kPartnerResultBadLength;
  const uint8_t* request = receiver::Data(*command);
  namespace field = snapshot_request;
  // An older request stands for the first method, not VSS only and VSS not ignored.
  const uint32_t vss_only = version >= 2 ? RequestWord(request, field::kVssOnly) : 0;
  // The version decides whether the field is read at all: a version 1 request ends before this
  // offset, so an unconditional read would run past the data that was checked.
  const uint32_t method = version >= 2 ? RequestWord(request, field::kMethod) : 1;
  const uint32_t ignore_vss = version >= 3 ? RequestWord(request, field::kIgnoreVss) : 0;
  std::unique_ptr<CAsyncTaskCreateSnapshot> task(
      new (std::nothrow) CAsyncTaskCreateSnapshot(LittleEndian(request + field::kTaskId, 8)));
  if (!task) return receiver::kNoMemory;
  const std::string name = receiver::FieldText(request + field::kName, field::kTextWidth);
  const std::string description =
      receiver::FieldText(request + field::kDescription, field::kTextWidth);
  uint32_t error = task->Init(
      this, &m_StorageDevice, request[field::kLun], method, name.c_str(), description.c_str(),
      RequestWord(request, field::kSyncId), RequestWord(request, field::kType),
      LittleEndian(request + field::kCreationTime, 8), RequestWord(request, field::kVssImplicitly),
      RequestWord(request, field::kVssSnapshotId), RequestWord(request, field::kVssCommit),
      vss_only, ignore_vss);
  // Ownership of the task moves away here: the device's list has it after a successful start, and
  // it is destroyed otherwise. Nothing below may touch `task`.
  if (error == 0) error = receiver::RunAndKeep(this, std::move(task));
  if (error != 0) {
    // A failed Init and a failed start give the partner the same sense data; the value of `error`
    // is not passed on.
    SscPort_BuildErrorSense(command, ssc::kSenseMediumError, kAscIncompatibleMedium, 0);
    return receiver::kSetStatus;
  }
  return kPartnerResultSuccess;
}

// The id comes in the command block, at bytes 6 to 9, and not in the data area. It is stored on
// the sender's own partner entry, so each partner's last id is kept apart.
uint32_t CHADevice::OnScsiOp_CustomControl_LastSynchronousSnapshotIdNotify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_LastSynchronousSnapshotIdNotify";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  // A node of another type accepts the notice and stores nothing, so the sender sees success
  // either way.
  if (node_type() == SYNCH_MIRROR) {
    const uint32_t id = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
    LogDetail("%s: The last synchronous snapshot ID is 0x%x.", kName, id);
    requester->SetLastSynchronousSnapshotID(id);
  }
  return kPartnerResultSuccess;
}

// Starts a task that is given a snapshot type and the ids to spare. A count of 0 is valid and
// spares none.
uint32_t CHADevice::OnScsiOp_CustomControl_DeleteSnapshotsWithExceptions(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DeleteSnapshotsWithExceptions";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const uint32_t length = receiver::Length(*command);
  if (length < kDeletionListHead) return kPartnerResultBadLength;
  const uint8_t* request = receiver::Data(*command);
  const uint32_t type = RequestWord(request, 8);
  // Three ids need 16 + 3 * 4 = 28 bytes; a longer request passes and its tail is ignored. The sum
  // is made in 64 bits because a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass
  // with the head alone.
  const uint32_t count = RequestWord(request, 12);
  // The partner's count is checked against what it sent before any id is read.
  if (kDeletionListHead + uint64_t{count} * 4 > length) return kPartnerResultBadLength;
  LogDetail("%s: The snapshots type is %u.", kName, type);
  std::vector<uint32_t> kept;
  // Comes after the length check, so the memory reserved is bounded by what the partner really
  // sent.
  kept.reserve(count);
  for (uint32_t index = 0; index < count; ++index) {
    kept.push_back(RequestWord(request, kDeletionListHead + size_t{index} * 4));
    LogDetail("%s: Snapshot: index = %u, sync ID = 0x%x.", kName, index, kept.back());
  }
  std::unique_ptr<CAsyncTaskDeleteSnapshotsWithExceptions> task(
      new (std::nothrow) CAsyncTaskDeleteSnapshotsWithExceptions(LittleEndian(request, 8)));
  if (!task) {
    LogAlways("%s: new(std::nothrow) CAsyncTaskDeleteSnapshotsWithExceptions(..) failed!", kName);
    return receiver::kNoMemory;
  }
  // An Init error goes back to the partner unchanged, whereas the single deletion below folds its
  // errors into one result.
  if (const uint32_t error = task->Init(this, &m_StorageDevice, type, kept); error != 0) {
    LogAlways("%s: Unable to remove the specified snapshots type (error code 0x%x)!", kName, error);
    return error;
  }
  receiver::RunAndKeep(this, std::move(task));  // a task that did not start is dropped
  return kPartnerResultSuccess;
}

// Removes one snapshot by its synchronisation id, in one of two ways: through the tracker while
// tracking is active, otherwise through a task on the storage. Only the second way uses the
// partner's task id, so after the first no task with that id joins the device's list.
uint32_t CHADevice::OnScsiOp_CustomControl_DeleteSyncSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DeleteSyncSnapshot";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kSnapshotDeletionSize) return kPartnerResultBadLength;
  const uint8_t* request = receiver::Data(*command);
  const uint64_t task_id = LittleEndian(request, 8);
  const uint32_t sync_id = RequestWord(request, 8);
  LogDetail("%s: ulSnapshotSyncID = 0x%x, llTaskId = 0x%" PRIx64, kName, sync_id, task_id);
  uint32_t error = 0;
  if (TrackingActive(tracker_state.load())) {
    // The tracker keeps the snapshot: it goes at once, without a task.
    uint8_t id[4];
    // The tracker is handed ids as bytes with a total length, so a single id goes as a list of
    // four bytes in little-endian order.
    PutLittleEndian(id, sync_id, 4);
    // The state can say active while no tracker object exists; that case becomes an error instead
    // of a call through null.
    error = change_tracker != nullptr ? change_tracker->DeleteSnapshots(id, sizeof id) : 6643;
  } else {
    std::unique_ptr<CAsyncTaskDeleteSnapshot> task(new (std::nothrow)
                                                       CAsyncTaskDeleteSnapshot(task_id));
    if (!task) {
      LogAlways("%s: new(std::nothrow) CAsyncTaskDeleteSnapshot(..) failed!", kName);
      return receiver::kNoMemory;
    }
    error = task->Init(&m_StorageDevice, sync_id);
    if (error == 0) error = receiver::RunAndKeep(this, std::move(task));
  }
  // Both ways meet here. The partner learns only that the deletion failed, and the exact code
  // stays in this node's log.
  if (error != 0) {
    LogAlways("%s: Unable to remove the 0x%x snapshot (error code 0x%x)!", kName, sync_id, error);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
