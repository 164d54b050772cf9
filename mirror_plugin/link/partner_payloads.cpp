#include "mirror_plugin/link/partner_payloads.h"

#include <cstring>
#include <new>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// Writes little-endian numbers and texts into a zero-filled record at named offsets.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t>* record) : record_(*record) {}
  void Number(size_t at, uint64_t value, int width) {
    PutLittleEndian(record_.data() + at, value, width);
  }
  // The text cut to leave its terminator inside the field.
  void Text(size_t at, size_t width, const std::string& text) {
    std::memcpy(record_.data() + at, text.data(), text.size() < width ? text.size() : width - 1);
  }
  void Bytes(size_t at, const void* data, size_t length) {
    if (length != 0) std::memcpy(record_.data() + at, data, length);
  }

 private:
  std::vector<uint8_t>& record_;
};

uint32_t Word(const uint8_t* data, size_t at) {
  return static_cast<uint32_t>(LittleEndian(data + at, 4));
}

std::string TextAt(const uint8_t* data, size_t at, size_t width) {
  const char* text = reinterpret_cast<const char*>(data + at);
  return std::string(text, strnlen(text, width));
}

// A zero-filled record of `size` bytes: false when the memory could not be had.
bool Allocate(std::vector<uint8_t>* out, size_t size) {
  try {
    out->assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
}

// The first data buffer of a client command: its length, 0 when there is none; false when a
// buffer claims bytes it does not point to.
bool FirstDataBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command, const uint8_t** data,
                     uint32_t* length) {
  *data = nullptr;
  *length = 0;
  if (command.m_DataBuffers.Count == 0) return true;
  if (command.m_DataBuffers.Buffers == nullptr) return false;
  *length = command.m_DataBuffers.Buffers[0].Size;
  *data = static_cast<const uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
  return *length == 0 || *data != nullptr;
}

// The client command in its serialised form, at `at`.
void PutSerializedCommand(RecordWriter& writer, size_t at,
                          const ssc::LUMIVANE_SCSI_COMMAND& command) {
  namespace field = serialized_command;
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&command);
  writer.Number(at + field::kLength, command.m_Length, 2);
  writer.Bytes(at + field::kBytes4To11, raw + 4, 8);
  writer.Number(at + field::kDirection, command.m_DirectionFlags, 4);
  writer.Number(at + field::kTransferLength, command.m_DataTransferLength, 4);
  writer.Bytes(at + field::kWord60, raw + 60, 4);
  writer.Bytes(at + field::kWord64, raw + 64, 4);
  writer.Bytes(at + field::kCdb, command.m_Cdb, sizeof command.m_Cdb);
}

// Checks a client command to be carried and makes its zero-filled record of `header` +
// `extra` + data bytes: 0; 87; 8.
uint32_t StartCommandRecord(const ssc::LUMIVANE_SCSI_COMMAND* command, std::vector<uint8_t>* out,
                            size_t header, size_t extra, const uint8_t** data,
                            uint32_t* data_length) {
  if (command == nullptr || out == nullptr || !FirstDataBuffer(*command, data, data_length)) {
    return os::kErrorInvalidParameter;
  }
  return Allocate(out, header + extra + *data_length) ? os::kErrorSuccess
                                                      : os::kErrorNotEnoughMemory;
}

}  // namespace

void WipeSecret(void* data, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

uint32_t CreateReservationRequestDataBuffer_CMD_V1(const char* target_name, uint32_t session_id,
                                                   const char* initiator_name_isid,
                                                   const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                   std::vector<uint8_t>* out) {
  namespace at = reservation_request;
  const uint8_t* data = nullptr;
  uint32_t data_length = 0;
  if (target_name == nullptr || initiator_name_isid == nullptr ||
      (command != nullptr && command->m_SenseInfoBufferLength != 0 &&
       command->m_SenseInfoBuffer == nullptr)) {
    return os::kErrorInvalidParameter;
  }
  const uint32_t sense_length = command != nullptr ? command->m_SenseInfoBufferLength : 0;
  if (const uint32_t started =
          StartCommandRecord(command, out, at::kHeader, sense_length, &data, &data_length);
      started != os::kErrorSuccess) {
    return started;
  }
  RecordWriter writer(out);
  writer.Text(at::kTargetName, at::kNameWidth, target_name);
  writer.Number(at::kSessionId, session_id, 4);
  writer.Text(at::kInitiator, at::kNameWidth, initiator_name_isid);
  PutSerializedCommand(writer, at::kCommand, *command);
  writer.Number(at::kSenseLength, sense_length, 4);
  writer.Number(at::kDataLength, data_length, 4);
  writer.Bytes(at::kHeader, command->m_SenseInfoBuffer, sense_length);
  writer.Bytes(at::kHeader + sense_length, data, data_length);
  return os::kErrorSuccess;
}

uint32_t CreateBufferForPartnerPopulateTokenCommand_CMD_V1(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                           uint64_t rod_token_unique_id,
                                                           std::vector<uint8_t>* out) {
  namespace at = populate_token_request;
  const uint8_t* data = nullptr;
  uint32_t data_length = 0;
  if (const uint32_t started = StartCommandRecord(command, out, at::kHeader, 0, &data, &data_length);
      started != os::kErrorSuccess) {
    return started;
  }
  RecordWriter writer(out);
  writer.Number(at::kTokenId, rod_token_unique_id, 8);
  PutSerializedCommand(writer, at::kCommand, *command);
  writer.Number(at::kDataLength, data_length, 4);
  writer.Bytes(at::kHeader, data, data_length);
  return os::kErrorSuccess;
}

uint32_t CreateBufferToForwardClientDataOutCommand(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                   std::vector<uint8_t>* out) {
  namespace at = forwarded_command;
  const uint8_t* data = nullptr;
  uint32_t data_length = 0;
  if (const uint32_t started = StartCommandRecord(command, out, at::kHeader, 0, &data, &data_length);
      started != os::kErrorSuccess) {
    return started;
  }
  RecordWriter writer(out);
  const uint8_t cdb_length = command->CdbLength < 16 ? command->CdbLength : 16;
  writer.Number(at::kLun, command->m_Lun, 1);
  writer.Number(at::kCdbLength, command->CdbLength, 1);
  writer.Bytes(at::kCdb, command->m_Cdb, cdb_length);
  writer.Number(at::kDataLength, data_length, 4);
  writer.Bytes(at::kHeader, data, data_length);
  return os::kErrorSuccess;
}

std::vector<uint8_t> EncodeSessionRecord(const std::string& target_name, uint16_t session_id,
                                         const std::string& initiator_name_isid) {
  std::vector<uint8_t> record(kSessionRecordSize, 0);
  RecordWriter writer(&record);
  writer.Text(0, 256, target_name);
  writer.Number(256, session_id, 4);
  writer.Text(260, 256, initiator_name_isid);
  return record;
}

std::vector<uint8_t> EncodeRegionRecord(uint64_t first_sector, uint32_t sectors) {
  std::vector<uint8_t> record(kRegionRecordSize, 0);
  RecordWriter writer(&record);
  writer.Number(0, first_sector, 8);
  writer.Number(8, sectors, 4);
  return record;
}

std::vector<uint8_t> EncodeFailedWriteRecord(const std::string& name, uint64_t first_sector,
                                             uint32_t sectors) {
  std::vector<uint8_t> record(kFailedWriteRecordSize, 0);
  RecordWriter writer(&record);
  writer.Text(0, 260, name);
  writer.Number(260, first_sector, 8);
  writer.Number(268, sectors, 4);
  return record;
}

std::vector<uint8_t> EncodeBitmapUpdateRecord(const std::string& name, uint64_t first_sector,
                                              uint32_t sectors, bool mark) {
  std::vector<uint8_t> record = EncodeFailedWriteRecord(name, first_sector, sectors);
  record.resize(kBitmapUpdateRecordSize, 0);  // a last word of 0: clear
  if (mark) RecordWriter(&record).Number(kBitmapUpdateRecordSize - 4, 1, 4);
  return record;
}

std::vector<uint8_t> EncodeSyncStatusRecord(uint16_t version, const SyncStatusRecord& status) {
  std::vector<uint8_t> record(version == 1 ? kSyncStatusRecordSizeV1 : kSyncStatusRecordSizeV2, 0);
  RecordWriter writer(&record);
  writer.Number(0, status.status, 4);
  writer.Number(4, status.percent, 4);
  writer.Number(8, status.type, 4);
  if (version != 1) {
    writer.Number(12, status.elapsed_seconds, 4);
    writer.Number(16, status.estimated_seconds, 4);
  }
  return record;
}

SyncStatusRecord DecodeSyncStatusRecord(uint16_t version, const uint8_t* data) {
  SyncStatusRecord record;
  record.status = Word(data, 0);
  record.percent = Word(data, 4);
  record.type = Word(data, 8);
  if (version != 1) {
    record.elapsed_seconds = Word(data, 12);
    record.estimated_seconds = Word(data, 16);
  }
  return record;
}

uint64_t CawBlockIdV1(const LockedBlockGuid& guid) {
  return (uint64_t{guid.data1} << 32) + (uint64_t{guid.data2} << 16) + guid.data3;
}

std::vector<uint8_t> EncodeCawRecord(uint16_t version, uint32_t command_id,
                                     const LockedBlockGuid& guid, uint64_t first_sector,
                                     uint32_t sectors) {
  const bool first = version == 1;
  std::vector<uint8_t> record(first ? kCawRecordSizeV1 : kCawRecordSizeV2, 0);
  RecordWriter writer(&record);
  writer.Number(0, command_id, 4);
  if (first) {
    writer.Number(4, CawBlockIdV1(guid), 8);
  } else {
    writer.Number(4, guid.data1, 4);
    writer.Number(8, guid.data2, 2);
    writer.Number(10, guid.data3, 2);
    writer.Bytes(12, guid.data4, sizeof guid.data4);
  }
  const size_t sector_at = first ? 12 : 20;
  writer.Number(sector_at, first_sector, 8);
  writer.Number(sector_at + 8, sectors, 4);
  return record;
}

CawRecord DecodeCawRecord(uint16_t version, const uint8_t* data) {
  CawRecord record;
  record.command_id = Word(data, 0);
  const bool first = version == 1;
  if (first) {
    const uint64_t id = LittleEndian(data + 4, 8);
    record.guid.data1 = static_cast<uint32_t>(id >> 32);
    record.guid.data2 = static_cast<uint16_t>(id >> 16);
    record.guid.data3 = static_cast<uint16_t>(id);
  } else {
    record.guid.data1 = Word(data, 4);
    record.guid.data2 = static_cast<uint16_t>(LittleEndian(data + 8, 2));
    record.guid.data3 = static_cast<uint16_t>(LittleEndian(data + 10, 2));
    std::memcpy(record.guid.data4, data + 12, sizeof record.guid.data4);
  }
  const size_t sector_at = first ? 12 : 20;
  record.first_sector = LittleEndian(data + sector_at, 8);
  record.sectors = Word(data, sector_at + 8);
  return record;
}

std::vector<uint8_t> EncodeExceptionList(uint64_t task_id, uint32_t type,
                                         const std::vector<uint32_t>& kept_ids) {
  std::vector<uint8_t> record(16 + 4 * kept_ids.size(), 0);
  RecordWriter writer(&record);
  writer.Number(0, task_id, 8);
  writer.Number(8, type, 4);
  writer.Number(12, kept_ids.size(), 4);
  for (size_t i = 0; i < kept_ids.size(); ++i) writer.Number(16 + 4 * i, kept_ids[i], 4);
  return record;
}

std::vector<uint8_t> EncodeSnapshotDeletion(uint64_t task_id, uint32_t sync_id) {
  std::vector<uint8_t> record(kSnapshotDeletionSize, 0);
  RecordWriter writer(&record);
  writer.Number(0, task_id, 8);
  writer.Number(8, sync_id, 4);
  return record;
}

std::vector<uint8_t> EncodeMountRequest(uint64_t time) {
  std::vector<uint8_t> record(kMountRequestSize, 0);
  RecordWriter writer(&record);
  writer.Number(0, time, 8);
  writer.Number(8, 1, 4);
  return record;
}

std::vector<uint8_t> EncodeMetadataChange(uint32_t sync_id) {
  std::vector<uint8_t> record(kMetadataChangeSize, 0);
  RecordWriter writer(&record);
  writer.Number(0, sync_id, 4);
  writer.Number(8, 4, 4);
  return record;
}

std::vector<uint8_t> EncodeDeleteTargetFlags(uint32_t target, uint32_t devices,
                                             uint32_t stored_data, uint32_t service_data) {
  std::vector<uint8_t> record(kDeleteTargetFlagsSize, 0);
  RecordWriter writer(&record);
  writer.Number(0, target, 4);
  writer.Number(4, devices, 4);
  writer.Number(8, stored_data, 4);
  writer.Number(12, service_data, 4);
  return record;
}

std::vector<uint8_t> EncodeSnapshotRequest(uint16_t version, const PartnerSnapshotRequest& request) {
  namespace at = snapshot_request;
  std::vector<uint8_t> record(version == 2 ? kSnapshotRequestSizeV2 : kSnapshotRequestSizeV3, 0);
  RecordWriter writer(&record);
  writer.Number(at::kTaskId, request.task_id, 8);
  writer.Number(at::kLun, request.lun, 1);
  writer.Text(at::kName, at::kTextWidth, request.name);
  writer.Text(at::kDescription, at::kTextWidth, request.description);
  writer.Number(at::kType, request.type, 4);
  writer.Number(at::kSyncId, request.sync_id, 4);
  writer.Number(at::kCreationTime, request.creation_time, 8);
  writer.Number(at::kVssImplicitly, request.vss_implicitly, 4);
  writer.Number(at::kVssSnapshotId, request.vss_snapshot_id, 4);
  writer.Number(at::kVssCommit, request.vss_commit, 4);
  writer.Number(at::kVssOnly, request.vss_only, 4);
  writer.Number(at::kMethod, request.method, 4);
  if (version != 2) writer.Number(at::kIgnoreVss, request.ignore_vss, 4);
  return record;
}

size_t PingReplySize(uint16_t version) {
  switch (version) {
    case 1: return 4;
    case 2: return 24;
    case 3: return 28;
    default: return 0;
  }
}

PingReply DecodePingReply(uint16_t version, const uint8_t* data, uint32_t own_bit) {
  PingReply reply;
  if (version == 1) {
    reply.responded = 1;
    reply.active = Word(data, 0);
    reply.sync_status = reply.active != 0 ? 1 : 3;
    reply.all_partners = 1;
    reply.retransmission_bitmap = own_bit;
    return reply;
  }
  reply.responded = Word(data, 0);
  reply.active = Word(data, 4);
  reply.sync_status = Word(data, 8);
  reply.sync_partners = Word(data, 12);
  reply.all_partners = Word(data, 16);
  if (version == 2) {
    reply.retransmission_bitmap = Word(data, 20);
  } else {
    reply.degradation = Word(data, 20);
    reply.retransmission_bitmap = Word(data, 24);
  }
  return reply;
}

size_t NodeInformationSize(uint16_t version) {
  static constexpr size_t kSizes[] = {20, 24, 1581, 1607, 1639, 1647};
  return version >= 1 && version <= 6 ? kSizes[version - 1] : 0;
}

NodeInformation DecodeNodeInformation(const uint8_t* data) {
  namespace at = node_information;
  NodeInformation info;
  info.storage_ready = Word(data, at::kStorageReady);
  info.becoming_ready = Word(data, at::kBecomingReady);
  info.progress = Word(data, at::kProgress);
  info.initial_sync_running = Word(data, at::kInitialSyncRunning);
  info.storage_extension = Word(data, at::kStorageExtension);
  info.read_only = Word(data, at::kReadOnly);
  info.computer_name = TextAt(data, at::kComputerName, at::kComputerNameWidth);
  info.tracker_mount_snapshot = TextAt(data, at::kTrackerSnapshot, 260);
  info.tracker_snapshots_storage = TextAt(data, at::kTrackerSnapshotsStorage, 260);
  info.tracker_frozen = Word(data, at::kTrackerFrozen);
  info.tracker_mount_time = LittleEndian(data + at::kTrackerMountTime, 8);
  for (size_t i = 0; i < 6; ++i) info.scsi_words[i] = Word(data, at::kScsiWords + 4 * i);
  info.rotation_rate = static_cast<uint16_t>(LittleEndian(data + at::kRotationRate, 2));
  info.device_type = TextAt(data, at::kDeviceType, at::kDeviceTypeWidth);
  info.fuab = Word(data, at::kFuab);
  info.read_zeros_again = Word(data, at::kReadZerosAgain);
  return info;
}

uint32_t DecodeSnapshotListHeader(const uint8_t* data, uint32_t transferred, uint32_t buffer_size,
                                  SnapshotListReply* out) {
  if (transferred > buffer_size || transferred < kSnapshotListHeader) return os::kErrorInvalidData;
  SnapshotListReply reply{Word(data, 0), Word(data, 4)};
  if (reply.result == os::kErrorSuccess && reply.length > transferred - kSnapshotListHeader) {
    return os::kErrorInvalidData;
  }
  if (reply.result == os::kErrorInsufficientBuffer &&
      reply.length > kPartnerReplyLimit - kSnapshotListHeader) {
    return os::kErrorInvalidData;
  }
  *out = reply;
  return os::kErrorSuccess;
}

void AppendSnapshotRecords(const uint8_t* records, uint32_t length, uint32_t partner_version,
                           std::vector<SnapshotInformation>* out) {
  const size_t record_size = partner_version >= 132 ? kSnapshotRecordSize : kSnapshotRecordSizeOld;
  for (size_t at = 0; at + record_size <= length; at += record_size) {
    SnapshotInformation record;
    std::memcpy(&record, records + at, record_size);
    if (record_size == kSnapshotRecordSizeOld) record.final_byte = 255;
    out->push_back(record);
  }
}

uint32_t DecodeListReply(const uint8_t* data, uint32_t transferred, uint8_t* caller,
                         uint32_t* caller_length) {
  if (transferred < 8 || caller_length == nullptr) return os::kErrorInvalidData;
  const uint32_t result = Word(data, 0);
  const uint32_t length = Word(data, 4);
  if (result == os::kErrorInsufficientBuffer) {
    if (length > kPartnerReplyLimit) return os::kErrorInvalidData;
    *caller_length = length;
    return result;
  }
  if (result != os::kErrorSuccess) return result;
  if (length > transferred - 8) return os::kErrorInvalidData;
  const uint32_t copied = length < *caller_length ? length : *caller_length;
  if (copied != 0) std::memcpy(caller, data + 8, copied);
  *caller_length = length;
  return os::kErrorSuccess;
}

uint32_t DecodeTaskStatusReply(uint16_t version, const uint8_t* data, uint32_t transferred,
                               const TaskStatusOutputs& out) {
  // A status that never arrived must not read as a task that ended well.
  if (transferred < kTaskStatusSizeV1) return os::kErrorInvalidData;
  const uint32_t status = Word(data, 0);
  if (version != 1 && status == 0 && transferred < kTaskStatusHeaderV2) {
    return os::kErrorInvalidData;
  }
  if (out.status != nullptr) *out.status = status;
  if (out.error != nullptr) *out.error = Word(data, 4);
  if (version == 1 || status != 0) return os::kErrorSuccess;
  const uint8_t kind = data[8];
  const uint32_t value = Word(data, 9);
  const uint32_t length = Word(data, 13);
  if (kind == 1 && length == 0) {
    if (out.result_length != nullptr && out.result_value != nullptr) {
      *out.result_length = 0;
      *out.result_value = value;
    }
    return os::kErrorSuccess;
  }
  if (kind == 1) {
    if (out.result == nullptr || out.result_length == nullptr || out.result_value == nullptr) {
      return os::kErrorInvalidParameter;
    }
    if (length > transferred - kTaskStatusHeaderV2) {
      return os::kErrorInvalidData;
    }
    const uint32_t copied = length < *out.result_length ? length : *out.result_length;
    std::memcpy(out.result, data + kTaskStatusHeaderV2, copied);
    *out.result_length = length;
    *out.result_value = value;
    return os::kErrorSuccess;
  }
  if (kind == 2 && length != 0) {
    if (out.result_length == nullptr) return os::kErrorInvalidParameter;
    *out.result_length = length;
    return os::kErrorInsufficientBuffer;
  }
  return os::kErrorSuccess;
}

uint32_t DecodeCredentialsReply(const uint8_t* data, uint32_t transferred, char* login,
                                char* password) {
  if (transferred < kCredentialsReplySize) return os::kErrorInvalidData;
  const uint32_t result = Word(data, 0);
  if (result != os::kErrorSuccess) return result;
  const std::string user = TextAt(data, 4, 32);
  std::string secret = TextAt(data, 36, 32);
  std::memset(login, 0, 260);
  std::memset(password, 0, 260);
  std::memcpy(login, user.data(), user.size());
  std::memcpy(password, secret.data(), secret.size());
  WipeSecret(secret.data(), secret.size());
  return os::kErrorSuccess;
}

SyncStatusesReply DecodeSyncStatusesReply(const uint8_t* data) {
  return SyncStatusesReply{Word(data, 0), Word(data, 4), Word(data, 8)};
}

AbortReply DecodeAbortReply(const uint8_t* data) {
  AbortReply reply;
  reply.status = data[0];
  reply.scsi_status = data[1];
  std::memcpy(reply.sense, data + 2, sizeof reply.sense);
  return reply;
}

ReplicationStats DecodeReplicationStats(const uint8_t* data) {
  return ReplicationStats{Word(data, 0), Word(data, 4), LittleEndian(data + 8, 8),
                          LittleEndian(data + 16, 8), LittleEndian(data + 24, 8)};
}

}  // namespace duplane
