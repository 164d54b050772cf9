// A snapshot of the storage exposed as a device of its own: the shadow-copy command that has the
// storage's plug-in mount it under a target name, and a device of the plug-in over it that this
// plug-in reads itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_storage_device.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane {
namespace {

// The mount request's data: what is exposed and under which target name.
namespace expose_request {
// The last field ends exactly where the request ends: 60 + 260 = 320. Moving or widening a field
// means changing kSize with it.
inline constexpr uint32_t kSize = 320;
inline constexpr size_t kKind = 0, kInternalId = 4, kTargetName = 60, kTargetNameWidth = 260;
inline constexpr uint32_t kKindSnapshot = 2;
}  // namespace expose_request

}  // namespace

// Takes one SCSI command through four steps: prepare it to get a data buffer, fill the buffer,
// forward the command, complete it. Once CommandPrepare has succeeded, each way out goes through
// CommandCompleted. 0 means that the command was forwarded, ended with good SCSI status and was
// completed.
uint32_t CHAStorageDevice::MountSnapshot(uint32_t internal_id, const char* target_name) {
  static constexpr char kMethod[] = "CHAStorageDevice::MountSnapshot";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) return refused;
  if (target_name == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.CdbLength = vss_protocol::kVssCdbLength;
  vss_protocol::BuildVssCdb(command.m_Cdb, vss_protocol::kVssExposeSnapshot);
  command.m_DirectionFlags = ssc::kDataOut;
  command.m_DataTransferLength = expose_request::kSize;
  if (const uint32_t prepared = CommandPrepare(&command); prepared != 0) {
    LogAlways("%s: EXITing with failure, PrepareBuffer(&Ssc = 0x%p) failed with error %d!",
              kMethod, static_cast<void*>(&command), static_cast<int>(prepared));
    return prepared;
  }
  // The request is written in one piece, so the first buffer alone has to hold all 320 bytes; room
  // spread over several buffers is refused.
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Size < expose_request::kSize) {
    LogAlways("%s: EXITing with failure, the storage has prepared no room for the request!",
              kMethod);
    CommandCompleted(&command);
    return os::kErrorFunctionFailed;
  }
  auto* data = static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
  // Clearing first gives the bytes that no field covers, 12 to 59, a defined value and provides
  // the terminator of the name.
  std::memset(data, 0, expose_request::kSize);
  PutLittleEndian(data + expose_request::kKind, expose_request::kKindSnapshot, 4);
  // The 32-bit id goes into an 8-byte field, bytes 4 to 11, so the upper four bytes are 0.
  PutLittleEndian(data + expose_request::kInternalId, internal_id, 8);
  // At most 259 bytes are copied, so the last byte of the field stays 0. A name of 300 characters
  // is cut to its first 259 without an error.
  std::memcpy(data + expose_request::kTargetName, target_name,
              std::min(std::strlen(target_name), expose_request::kTargetNameWidth - 1));
  // A failure is kept in `result` instead of being returned at once, because the prepared command
  // still has to be completed.
  uint32_t result = os::kErrorSuccess;
  if (const uint32_t forwarded = ForwardSscCommand(&command, nullptr, nullptr); forwarded != 0) {
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", kMethod,
              static_cast<int>(forwarded));
    result = os::kErrorFunctionFailed;
  } else if (command.m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: ForwardSscCommand() return not successfull SCSI status %u!", kMethod,
              command.m_ScsiStatus);
    result = os::kErrorFunctionFailed;
  }
  if (const uint32_t completed = CommandCompleted(&command); completed != 0) {
    LogAlways("%s: EXITing with failure, CommandCompleted(&Ssc = 0x%p) failed with error %d!",
              kMethod, static_cast<void*>(&command), static_cast<int>(completed));
    return os::kErrorFunctionFailed;
  }
  return result;
}

// Returns a device made with new, which the caller has to delete, or null with the reason in the
// thread error. The thread error is set on success too, so a stale value is not taken for a
// failure.
CSnapshotStorageDevice* CHAStorageDevice::CreateSnapshotStorageDevice(uint32_t internal_id) {
  static constexpr char kMethod[] = "CHAStorageDevice::CreateSnapshotStorageDevice";
  FunctionTracer tracer(kMethod);
  if (const uint32_t refused = RefuseUninitialised(kMethod); refused != 0) {
    os::SetThreadError(refused);
    return nullptr;
  }
  // The close function is required before anything is created, since the failure paths below need
  // it to give the handle back.
  const ssc::StorageDeviceInterface* storage = interface();
  if (storage == nullptr || storage->m_funcSscPort_Create == nullptr ||
      storage->m_funcSscPort_Close == nullptr) {
    LogAlways("%s: EXITing with failure(failed), storage device interface is not initialized!",
              kMethod);
    os::SetThreadError(os::kErrorGenFailure);
    return nullptr;
  }
  const ssc::StorageDeviceInterface entry = *storage;
  std::string name, data_path;
  if (const uint32_t status = GetDeviceInfo(&name, &data_path); status != 0) {
    LogAlways("%s: EXITing with failure, unable to get a storage device location (0x%x).",
              kMethod, status);
    os::SetThreadError(status);
    return nullptr;
  }
  const std::string id = std::to_string(internal_id);
  // The pairs point into data_path and id, which must stay unchanged until the create call
  // returns. The 3 passed to that call is the number of pairs here.
  const ssc::NameValuePair pairs[] = {
      {"AsyncAdd", "no"}, {"StoragePath", data_path.c_str()}, {"SnapshotID", id.c_str()}};
  ssc::DeviceHandle handle = nullptr;
  if (const uint32_t status = entry.m_funcSscPort_Create(&handle, "internal", pairs, 3);
      status != 0) {
    LogAlways("%s: EXITing with failure, unable to create a snapshot device (0x%x).", kMethod,
              status);
    os::SetThreadError(status);
    return nullptr;
  }
  // This new must not throw: an exception would leave the open handle with nobody to close it.
  auto* device = new (std::nothrow) CSnapshotStorageDevice();
  if (device == nullptr) {
    LogAlways("%s: EXITing with failure, unable to allocate a storage device.", kMethod);
    entry.m_funcSscPort_Close(handle);
    os::SetThreadError(os::kErrorOutOfMemory);
    return nullptr;
  }
  // If Initialize fails, the device is deleted first and the handle closed after it, and the
  // caller finds the status of Initialize in the thread error.
  if (const uint32_t status = device->Initialize(handle, entry); status != 0) {
    LogAlways("%s: EXITing with failure, unable to initialize a storage device.", kMethod);
    delete device;
    entry.m_funcSscPort_Close(handle);
    os::SetThreadError(status);
    return nullptr;
  }
  os::SetThreadError(os::kErrorSuccess);
  return device;
}

}  // namespace duplane
