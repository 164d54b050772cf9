/*
 * Turns two vendor SCSI commands into requests that have the service start or stop serving one of
 * the device's snapshots. Both handlers follow one path: the parameter list is copied into a local
 * buffer, its fields are checked there, a request structure is filled, and the service's result
 * becomes GOOD or sense data. A helper that refuses has already completed the command, so its
 * caller must return at once; completing it twice would break the rule of one completion per
 * command. No state is kept here between calls.
 */
#include "platform/image_device/snapshot_exposure.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image_device/image_device.h"
#include "platform/image_device/module.h"
#include "platform/image_device/snapshot_requests.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/wire/vss/vss_command.h"

namespace image_device {
namespace {

namespace exposure {
// The name field runs from byte 60 for 260 bytes and so ends at 320, the payload's length. The
// length check in TakeData is what lets these offsets be read without further bounds tests.
inline constexpr size_t kKind = 0, kSnapshotId = 4, kTargetName = 60, kTargetNameWidth = 260;
inline constexpr uint32_t kKindSnapshot = 2;
}  // namespace exposure

namespace hiding {
// A snapshot is kind 1 here but kind 2 in an expose, so the two sets of constants cannot be
// shared.
inline constexpr size_t kKind = 0, kSnapshotId = 24;
inline constexpr uint32_t kKindSnapshot = 1;
}  // namespace hiding

// Builds the number byte by byte, so neither the host's byte order nor the field's alignment
// matters: 02 00 00 00 gives 2. `offset + width` must lie within `data`, and `width` may be at
// most 8, since a wider shift of a 64-bit value is undefined.
uint64_t LittleEndian(const std::vector<uint8_t>& data, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint64_t{data[offset + i]} << (8 * i);
  return value;
}

// `byte` is an offset in the parameter list, not in the CDB; an empty target name, for instance,
// is reported at byte 60.
void RefuseParameter(ssc::LUMIVANE_SCSI_COMMAND& command, uint16_t byte) {
  const ssc::FieldPointer field{byte, -1};
  ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList, nullptr, &field);
}

// The command's data of `length` bytes, once the device keeps snapshots; false when the command
// was completed with its refusal.
bool TakeData(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t length,
              std::vector<uint8_t>* data) {
  // Tested before the data, and it is what lets the callers use `device.snapshots()` without a
  // null test of their own. The field at fault is the sub-code, because the device does not offer
  // the command at all.
  if (device.snapshots() == nullptr) {
    const ssc::FieldPointer field{vss_protocol::kVssSubCodeOffset, -1};
    ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
    return false;
  }
  // The buffer gets its size first, as CopyOut fills what it is given. Its count is tested too: a
  // command that announces enough bytes but delivers fewer is refused like a short one.
  data->assign(length, 0);
  if (command.m_DataTransferLength < length || ssc::CommandData(command).CopyOut(0, *data) < length) {
    ssc::CompleteWithSense(command, ssc::kSenseParameterListLengthError);
    return false;
  }
  return true;
}

// A CDB length of 0 passes as well as one that is long enough; the operation code, sub-code and
// signature then decide.
bool IsSignedVss(const ssc::LUMIVANE_SCSI_COMMAND& command, uint8_t sub_code) {
  return command.m_Function == ssc::kFunctionExecute &&
         (command.CdbLength == 0 || command.CdbLength >= vss_protocol::kVssCdbLength) &&
         command.m_Cdb[0] == vss_protocol::kVssOperationCode &&
         command.m_Cdb[vss_protocol::kVssSubCodeOffset] == sub_code &&
         vss_protocol::IsSignedVssCdb(command.m_Cdb);
}

}  // namespace

bool IsExposeOrHide(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return IsSignedVss(command, vss_protocol::kVssExposeSnapshot) ||
         IsSignedVss(command, vss_protocol::kVssHideSnapshot);
}

void ExposeOrHideSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command) {
  // Only the hide is tested for, so any other sub-code would run as an expose: call this only for
  // a command that IsExposeOrHide accepts.
  if (command.m_Cdb[vss_protocol::kVssSubCodeOffset] == vss_protocol::kVssHideSnapshot) {
    HideSnapshot(device, command);
  } else {
    ExposeSnapshot(device, command);
  }
}

void ExposeSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command) {
  std::vector<uint8_t> data;
  if (!TakeData(device, command, vss_protocol::kVssExposePayloadLength, &data)) return;
  if (LittleEndian(data, exposure::kKind, 4) != exposure::kKindSnapshot) {
    return RefuseParameter(command, exposure::kKind);
  }
  const uint64_t id = LittleEndian(data, exposure::kSnapshotId, 8);
  const std::vector<SnapshotEntry> listed = device.snapshots()->store().List();
  // The id has 64 bits in the data but 32 in the request. Without the range test, 4294967297 could
  // reach the cast below and narrow to 1, another snapshot's id.
  if (id > UINT32_MAX || std::none_of(listed.begin(), listed.end(), [id](const SnapshotEntry& e) {
        return e.id == id;
      })) {
    return RefuseParameter(command, exposure::kSnapshotId);
  }
  ssc::ExposeSnapshotRequest request{};
  request.Size = sizeof request;
  request.SnapshotId = static_cast<uint32_t>(id);
  const char* target = reinterpret_cast<const char*>(&data[exposure::kTargetName]);
  // A field without a zero byte yields at most 259 characters, so the scan stays inside the field.
  const size_t target_length = strnlen(target, exposure::kTargetNameWidth - 1);
  if (target_length == 0) return RefuseParameter(command, exposure::kTargetName);
  std::memcpy(request.TargetName, target, target_length);
  std::memcpy(request.DeviceType, kDeviceTypeName, sizeof kDeviceTypeName);
  // `copy` adds no terminator: the zeroed request supplies it, and the limit of one less than the
  // field keeps the last byte zero. Longer text is cut.
  device.name().copy(request.DeviceName, sizeof request.DeviceName - 1);
  device.keys().file.copy(request.StoragePath, sizeof request.StoragePath - 1);
  const uint32_t served = Module().AskService(ssc::LV_EXPOSE_SNAPSHOT, &request, sizeof request);
  if (served == ssc::kCallbackInvalidParameter || served == ssc::kCallbackAccessDenied) {
    // A name the service cannot take, or a target whose initiators the device's may not be.
    return RefuseParameter(command, exposure::kTargetName);
  }
  // Other failures are nothing the initiator could cure by changing its data, so they are logged
  // with their code and reported as the target's own.
  if (served != 0) {
    Module().Log(ssc::kLogAlways, "cannot serve snapshot %u of device '%s' on target '%s' (%u)",
                 request.SnapshotId, request.DeviceName, request.TargetName, served);
    return ssc::CompleteWithSense(command, ssc::kSenseInternalTargetFailure);
  }
  // Reports the payload length as consumed, even when the initiator sent more.
  ssc::CompleteGood(command, static_cast<uint32_t>(data.size()));
}

void HideSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command) {
  std::vector<uint8_t> data;
  if (!TakeData(device, command, vss_protocol::kVssHidePayloadLength, &data)) return;
  if (LittleEndian(data, hiding::kKind, 4) != hiding::kKindSnapshot) {
    return RefuseParameter(command, hiding::kKind);
  }
  const uint64_t id = LittleEndian(data, hiding::kSnapshotId, 8);
  // The store's list is not consulted, unlike in an expose: whether the snapshot is being served
  // is for the service to say, through its not-found result.
  if (id == 0 || id > UINT32_MAX) return RefuseParameter(command, hiding::kSnapshotId);
  ssc::HideSnapshotRequest request{};
  request.Size = sizeof request;
  request.SnapshotId = static_cast<uint32_t>(id);
  // Name and storage path go along because ids are counted within one device's store; the id alone
  // would not tell which device is meant.
  device.name().copy(request.DeviceName, sizeof request.DeviceName - 1);
  device.keys().file.copy(request.StoragePath, sizeof request.StoragePath - 1);
  const uint32_t hidden = Module().AskService(ssc::LV_HIDE_SNAPSHOT, &request, sizeof request);
  // An id the service serves no snapshot of this device under: never exposed, or hidden already.
  if (hidden == ssc::kCallbackNotFound) return RefuseParameter(command, hiding::kSnapshotId);
  if (hidden != 0) {
    Module().Log(ssc::kLogAlways, "cannot stop serving snapshot %u of device '%s' (%u)",
                 request.SnapshotId, request.DeviceName, hidden);
    return ssc::CompleteWithSense(command, ssc::kSenseInternalTargetFailure);
  }
  ssc::CompleteGood(command, static_cast<uint32_t>(data.size()));
}

}  // namespace image_device
