// The data buffers of the partner control commands, laid out in one place each: the records a
// node sends (built here into a byte vector) and the replies it reads (decoded here, every
// partner-given length checked against the bytes that arrived and the buffer that held them).
// All fields little-endian, packed; texts zero-terminated within their fields. Pure functions,
// any thread.
//
// A reply that does not fit what arrived, or that asks for more than kPartnerReplyLimit bytes,
// is refused with 13 (ERROR_INVALID_DATA): a partner never makes this node read past a buffer
// or allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ssc {
struct LUMIVANE_SCSI_COMMAND;
}

namespace duplane {

struct SnapshotInformation;

// The largest buffer a partner's reply may have this node allocate.
inline constexpr uint32_t kPartnerReplyLimit = 64u << 20;

// ---------------------------------------------------------------------------------------------
// Serialised client commands (reservation request, populate-token request, forwarded command).

// Both carry the client command in its serialised form (internal_scsi_command.h) at kCommand.
namespace reservation_request {
inline constexpr size_t kTargetName = 1, kNameWidth = 256, kSessionId = 257, kInitiator = 261;
inline constexpr size_t kCommand = 517, kSenseLength = 561, kDataLength = 565, kHeader = 569;
}  // namespace reservation_request
namespace populate_token_request {
inline constexpr size_t kTokenId = 0, kCommand = 8, kDataLength = 52, kHeader = 56;
}  // namespace populate_token_request
namespace forwarded_command {
inline constexpr size_t kLun = 0, kCdbLength = 1, kCdb = 2, kDataLength = 18, kHeader = 22;
}  // namespace forwarded_command

// Each: 0 with the record in `*out`; 87 for a null argument or a data buffer without its bytes;
// 8 when the memory could not be had.
uint32_t CreateReservationRequestDataBuffer_CMD_V1(const char* target_name, uint32_t session_id,
                                                   const char* initiator_name_isid,
                                                   const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                   std::vector<uint8_t>* out);
uint32_t CreateBufferForPartnerPopulateTokenCommand_CMD_V1(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                           uint64_t rod_token_unique_id,
                                                           std::vector<uint8_t>* out);
uint32_t CreateBufferToForwardClientDataOutCommand(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                   std::vector<uint8_t>* out);

// ---------------------------------------------------------------------------------------------
// Records a node sends.

inline constexpr size_t kSessionRecordSize = 516;         // codes 4, 5
inline constexpr size_t kRegionRecordSize = 12;           // code 16
inline constexpr size_t kFailedWriteRecordSize = 272;     // code 30
inline constexpr size_t kBitmapUpdateRecordSize = 276;    // code 31
inline constexpr size_t kSnapshotDeletionSize = 12;       // code 54
inline constexpr size_t kMountRequestSize = 12;           // code 57
inline constexpr size_t kMetadataChangeSize = 12;         // code 84
inline constexpr size_t kDeleteTargetFlagsSize = 16;      // code 50
inline constexpr size_t kSnapshotRequestSizeV2 = 565;     // code 44
inline constexpr size_t kSnapshotRequestSizeV3 = 569;

std::vector<uint8_t> EncodeSessionRecord(const std::string& target_name, uint16_t session_id,
                                         const std::string& initiator_name_isid);
std::vector<uint8_t> EncodeRegionRecord(uint64_t first_sector, uint32_t sectors);
// `name`: the partner to which the write failed (code 30) or the sending device's own target
// (code 31, whose last word asks the receiver to mark the region rather than clear it).
std::vector<uint8_t> EncodeFailedWriteRecord(const std::string& name, uint64_t first_sector,
                                             uint32_t sectors);
std::vector<uint8_t> EncodeBitmapUpdateRecord(const std::string& name, uint64_t first_sector,
                                              uint32_t sectors, bool mark = false);

// The synchronisation status and progress (codes 14, 17, 18): 12 bytes in version 1, 20 in 2.
struct SyncStatusRecord {
  uint32_t status = 0;
  uint32_t percent = 0;
  uint32_t type = 0;
  uint32_t elapsed_seconds = 0;
  uint32_t estimated_seconds = 0;
};
inline constexpr size_t kSyncStatusRecordSizeV1 = 12, kSyncStatusRecordSizeV2 = 20;
std::vector<uint8_t> EncodeSyncStatusRecord(uint16_t version, const SyncStatusRecord& record);

// The answer word of the backward connection check (code 2): bit 0, the answering node's link
// of that channel type back to the asker is valid; bit 1, the answer gives no word that the
// asker is in the mirror (the answering node counts it out, or its link back has had no probe
// answered lately), so it renews none. Older nodes test the word against 0 and never set bit 1.
inline constexpr uint32_t kBackwardLinkValid = 1u << 0;
inline constexpr uint32_t kBackwardGivesNoWord = 1u << 1;

// A block of the compare-and-write lock list (code 40), named by a GUID.
struct LockedBlockGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};
inline constexpr size_t kCawRecordSizeV1 = 24, kCawRecordSizeV2 = 32;
// Version 1 names the block by Data1 × 2^32 + Data2 × 2^16 + Data3.
uint64_t CawBlockIdV1(const LockedBlockGuid& guid);
std::vector<uint8_t> EncodeCawRecord(uint16_t version, uint32_t command_id,
                                     const LockedBlockGuid& guid, uint64_t first_sector,
                                     uint32_t sectors);
struct CawRecord {
  uint32_t command_id = 0;
  LockedBlockGuid guid;  // version 1 names Data1 to Data3 only; Data4 is 0
  uint64_t first_sector = 0;
  uint32_t sectors = 0;
};
// The record of `version` (1, else 2) from `data`, which holds that version's size.
CawRecord DecodeCawRecord(uint16_t version, const uint8_t* data);

// The snapshots of `type` a deletion takes, but for those it spares (code 47): 16 + 4n bytes.
std::vector<uint8_t> EncodeExceptionList(uint64_t task_id, uint32_t type,
                                         const std::vector<uint32_t>& kept_ids);
std::vector<uint8_t> EncodeSnapshotDeletion(uint64_t task_id, uint32_t sync_id);
std::vector<uint8_t> EncodeMountRequest(uint64_t time);
std::vector<uint8_t> EncodeMetadataChange(uint32_t sync_id);
std::vector<uint8_t> EncodeDeleteTargetFlags(uint32_t target, uint32_t devices,
                                             uint32_t stored_data, uint32_t service_data);

// A snapshot to create on the partner (code 44).
struct PartnerSnapshotRequest {
  uint64_t task_id = 0;
  uint8_t lun = 0;
  std::string name;
  std::string description;
  uint32_t type = 0;
  uint32_t sync_id = 0;
  uint64_t creation_time = 0;
  uint32_t vss_implicitly = 0;
  uint32_t vss_snapshot_id = 0;
  uint32_t vss_commit = 0;
  uint32_t vss_only = 0;
  uint32_t method = 0;
  uint32_t ignore_vss = 0;  // carried by version 3 only
};
namespace snapshot_request {
inline constexpr size_t kTaskId = 0, kLun = 8, kName = 9, kDescription = 269, kTextWidth = 260,
                        kType = 529, kSyncId = 533, kCreationTime = 537, kVssImplicitly = 545,
                        kVssSnapshotId = 549, kVssCommit = 553, kVssOnly = 557, kMethod = 561,
                        kIgnoreVss = 565;
}  // namespace snapshot_request
// Version 2: 565 bytes; version 3: 569.
std::vector<uint8_t> EncodeSnapshotRequest(uint16_t version, const PartnerSnapshotRequest& request);

// ---------------------------------------------------------------------------------------------
// Replies. Each decoder takes the buffer and the bytes the partner moved into it.

// The ping reply (code 9), version 1 (4 bytes), 2 (24) or 3 (28).
struct PingReply {
  uint32_t responded = 0;
  uint32_t active = 0;
  uint32_t sync_status = 0;
  uint32_t sync_partners = 0;
  uint32_t all_partners = 0;
  uint32_t degradation = 0;
  uint32_t retransmission_bitmap = 0;
};
size_t PingReplySize(uint16_t version);  // 0 for an unknown version
// The partner's answer as the sender reports it; `own_bit` is this partner's priority bit,
// which a version 1 exchange reports as the whole output bitmap.
PingReply DecodePingReply(uint16_t version, const uint8_t* data, uint32_t own_bit);

SyncStatusRecord DecodeSyncStatusRecord(uint16_t version, const uint8_t* data);

// The node information that a partner reports about itself (code 39), by version: 20, 24,
// 1581, 1607, 1639, 1647 bytes.
namespace node_information {
inline constexpr size_t kStorageReady = 0, kBecomingReady = 4, kProgress = 8,
                        kInitialSyncRunning = 12, kStorageExtension = 16, kReadOnly = 20,
                        kComputerName = 24, kComputerNameWidth = 1025, kTrackerSnapshot = 1049,
                        kTrackerSnapshotsStorage = 1309, kTrackerFrozen = 1569,
                        kTrackerMountTime = 1573, kScsiWords = 1581, kRotationRate = 1605,
                        kDeviceType = 1607, kDeviceTypeWidth = 32, kFuab = 1639,
                        kReadZerosAgain = 1643, kSize = 1647;
}  // namespace node_information
size_t NodeInformationSize(uint16_t version);  // 0 for an unknown version
struct NodeInformation {
  uint32_t storage_ready = 0;
  uint32_t becoming_ready = 0;
  uint32_t progress = 0;
  uint32_t initial_sync_running = 0;
  uint32_t storage_extension = 0;
  uint32_t read_only = 0;
  std::string computer_name;
  std::string tracker_mount_snapshot;
  std::string tracker_snapshots_storage;
  uint32_t tracker_frozen = 0;
  uint64_t tracker_mount_time = 0;
  // Thin provisioning, read zeros, maximum unmap LBA count, maximum unmap block descriptor
  // count, optimal unmap granularity, unmap granularity alignment.
  uint32_t scsi_words[6] = {};
  uint16_t rotation_rate = 0;
  std::string device_type;
  uint32_t fuab = 0;
  uint32_t read_zeros_again = 0;
};
// Reads the 1647-byte buffer the sender zero-filled, whatever part of it the partner filled.
NodeInformation DecodeNodeInformation(const uint8_t* data);

// The 8-byte header of the growing snapshot list (code 48) and the records behind it.
inline constexpr size_t kSnapshotListHeader = 8;
inline constexpr size_t kSnapshotRecordSize = 833, kSnapshotRecordSizeOld = 832;
struct SnapshotListReply {
  uint32_t result = 0;
  uint32_t length = 0;  // of the records (result 0) or of the list the partner holds (122)
};
// The header: 0; 13 when fewer than 8 bytes arrived, or result 0 with a length beyond what
// arrived or the buffer, or result 122 with a need above kPartnerReplyLimit.
uint32_t DecodeSnapshotListHeader(const uint8_t* data, uint32_t transferred, uint32_t buffer_size,
                                  SnapshotListReply* out);
// The records of a result-0 list (already checked) appended to `*out`: L / 833 records from
// partner version 132 on, L / 832 before (each then with its last byte 255).
void AppendSnapshotRecords(const uint8_t* records, uint32_t length, uint32_t partner_version,
                           std::vector<SnapshotInformation>* out);

// The list reply of codes 28 and 81: 32-bit result, 32-bit data length, data from offset 8.
// Result 0: the data are copied into `caller` (at most `*caller_length` bytes) and
// `*caller_length` becomes the data length; 122: `*caller_length` becomes the needed length and
// `caller` is untouched; other results are returned as they are. 13 when fewer than 8 bytes
// arrived, the data length goes beyond what arrived, or a need is above kPartnerReplyLimit.
uint32_t DecodeListReply(const uint8_t* data, uint32_t transferred, uint8_t* caller,
                         uint32_t* caller_length);

// The task status (code 55): version 1 is 8 bytes, version 2 is 17 + the result's length.
inline constexpr size_t kTaskStatusSizeV1 = 8, kTaskStatusHeaderV2 = 17;
struct TaskStatusOutputs {
  uint32_t* status = nullptr;
  uint32_t* error = nullptr;
  uint8_t* result = nullptr;          // optional result buffer
  uint32_t* result_length = nullptr;  // in: its size; out: the result's length
  uint32_t* result_value = nullptr;
};
// Fills the outputs by the reply's rules: 0; 87 for a result the caller gave no room for; 122
// with the needed length for a result that did not fit the partner's side; 13 (the outputs
// untouched) for a reply shorter than the status and error words, a finished version 2 task
// without its result header, or a result length that goes beyond what arrived.
uint32_t DecodeTaskStatusReply(uint16_t version, const uint8_t* data, uint32_t transferred,
                               const TaskStatusOutputs& out);

// The credentials reply (code 36): result, then login and password of 32 bytes each.
inline constexpr size_t kCredentialsReplySize = 68;
// Result 0: both texts copied into the caller's 260-byte buffers; another result is returned;
// 13 when fewer than kCredentialsReplySize bytes arrived.
uint32_t DecodeCredentialsReply(const uint8_t* data, uint32_t transferred, char* login,
                                char* password);

// The statuses record (code 20): three words.
struct SyncStatusesReply {
  uint32_t status_of_requester = 0;
  uint32_t own_status = 0;
  uint32_t correct_shutdown = 0;
};
SyncStatusesReply DecodeSyncStatusesReply(const uint8_t* data);

// The abort reply (code 69): status, sense length, 18 bytes of sense.
inline constexpr size_t kAbortReplySize = 20;
struct AbortReply {
  uint8_t status = 0;       // the partner's result
  uint8_t scsi_status = 0;  // of the abort command it ran
  uint8_t sense[18] = {};
};
AbortReply DecodeAbortReply(const uint8_t* data);

// The replication statistics (code 82): two 32-bit and three 64-bit values.
inline constexpr size_t kReplicationStatsSize = 32;
struct ReplicationStats {
  uint32_t state = 0;
  uint32_t pending = 0;
  uint64_t replicated = 0;
  uint64_t replicating = 0;
  uint64_t next_time = 0;
};
ReplicationStats DecodeReplicationStats(const uint8_t* data);

// The wipe of a buffer that held a secret, which no optimisation removes.
void WipeSecret(void* data, size_t size);

}  // namespace duplane
