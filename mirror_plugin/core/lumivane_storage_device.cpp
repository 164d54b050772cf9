// Binding, forwarding, reads and writes, and closing of the underlying storage device.
#include "mirror_plugin/core/lumivane_storage_device.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/core/commands_in_flight.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/image_device_library.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/internal_session.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kRead16 = 0x88;
constexpr uint8_t kWrite16 = 0x8A;
constexpr uint8_t kSenseKeyMediumError = 3;
constexpr uint8_t kForceUnitAccess = 0x08;  // byte 1 of WRITE(16)
// How long one round of waiting for a command lasts before it is logged and waited again.
constexpr uint32_t kWaitRoundMs = 1000;

// A synchronisation read: the request and the completion of its own form (the request first,
// so that the command's address is the read's).
struct SynchronisationRead {
  StorageReadWriteRequest request;
  StorageReadCompletion completion;
};

}  // namespace

void BuildStorageReadWriteRequest(StorageReadWriteRequest* request, bool write, uint64_t lba,
                                  uint32_t blocks, void* data, uint32_t length,
                                  StorageRequestCompletion completion, void* context) {
  std::memset(request, 0, sizeof *request);
  ssc::LUMIVANE_SCSI_COMMAND& r = request->record;
  r.m_Length = ssc::kScsiCommandLength;
  r.m_OwnRecord = 1;
  r.CdbLength = 16;
  r.m_SenseInfoBufferLength = ssc::kFixedSenseLength;
  r.m_SenseInfoBuffer = request->sense;
  r.m_DataTransferLength = length;
  r.m_InlineBuffer = {length, 0, data};  // the caller's data, not the request's
  r.m_DataBuffers.Count = 1;
  r.m_DataBuffers.Buffers = &r.m_InlineBuffer;
  r.m_Cdb[0] = write ? kWrite16 : kRead16;
  PutBigEndian(r.m_Cdb + 2, lba, 8);
  PutBigEndian(r.m_Cdb + 10, blocks, 4);
  request->completion = completion;
  request->context = context;
}

void SetForceUnitAccess(StorageReadWriteRequest* request) {
  request->record.m_Cdb[1] |= kForceUnitAccess;
}

void SetStorageMediumError(StorageReadWriteRequest* request) {
  request->record.m_ScsiStatus = ssc::kScsiCheckCondition;
  request->record.m_SenseInfoBufferLength = SscPort_BuildErrorSenseBuffer(
      request->sense, sizeof request->sense, ssc::kSenseMediumError, 0, 0);
}

CLumivaneStorageDevice::CLumivaneStorageDevice() : in_flight_(CommandsInFlight::Make()) {}

uint8_t CLumivaneStorageDevice::SenseKey(const ssc::LUMIVANE_SCSI_COMMAND& command,
                                         const uint8_t* sense) {
  return command.m_SenseInfoBufferLength >= 8 ? sense[2] & 0x0F : 0;
}

void CLumivaneStorageDevice::LogSense(const char* method,
                                      const ssc::LUMIVANE_SCSI_COMMAND& command,
                                      const uint8_t* sense) {
  const bool has = command.m_SenseInfoBufferLength >= 8;
  LogAlways("%s: SenseCode = %d, AdSenseCode = %d, AdSenseQualifier = %d", method,
            has ? sense[2] & 0x0F : 0, has ? sense[12] : 0, has ? sense[13] : 0);
}

CLumivaneStorageDevice::~CLumivaneStorageDevice() {
  // The owner closes first; a record built here that a failed close kept is freed with it.
  if (built_here_ && interface_ != nullptr) {
    std::free(interface_->m_pInternalSession);
    delete interface_;
  }
}

const void* CLumivaneStorageDevice::internal_session() const {
  return interface_ != nullptr ? interface_->m_pInternalSession : nullptr;
}

bool CLumivaneStorageDevice::Ready(bool needs_prepare) const {
  return interface_ != nullptr && interface_->m_hDevice != nullptr &&
         interface_->m_funcSscPort_Dispatch != nullptr &&
         (!needs_prepare || (interface_->m_funcSscPort_Prepare != nullptr &&
                             interface_->m_funcSscPort_CommandCompleted != nullptr));
}

uint32_t CLumivaneStorageDevice::Initialize(ssc::DeviceHandle device,
                                            const ssc::StorageDeviceInterface& entry) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Initialize";
  FunctionTracer tracer(kMethod);
  if (device == nullptr || entry.m_funcSscPort_Create == nullptr ||
      entry.m_funcSscPort_Close == nullptr || entry.m_funcSscPort_Prepare == nullptr ||
      entry.m_funcSscPort_Dispatch == nullptr || entry.m_funcSscPort_CommandCompleted == nullptr ||
      entry.m_funcSscPort_ControlRequest == nullptr ||
      entry.m_funcSscPort_RegisterSession == nullptr ||
      entry.m_funcSscPort_UnregisterSession == nullptr ||
      entry.m_funcSscPort_GetDeviceInfo == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (interface_ != nullptr) {
    LogAlways("%s: EXITing with failure(failed), device already initialized m_pDeviceInterface = "
              "0x%p, DeviceHandle = 0x%p!", kMethod, static_cast<void*>(interface_), device);
    return os::kErrorAlreadyExists;
  }
  if (!in_flight_) {
    LogAlways("%s: EXITing with failure, the table of commands in flight is missing!", kMethod);
    return os::kErrorNotEnoughMemory;
  }
  auto* record = new (std::nothrow) ssc::StorageDeviceInterface{};
  if (record == nullptr) {
    LogAlways("%s: Memory allocation error!", kMethod);
    return os::kErrorNotEnoughMemory;
  }
  if (SscPort_AllocateInternalSessionInfo(&record->m_pInternalSession) != 0) {
    delete record;
    LogAlways("%s: Error allocating memory for session information!", kMethod);
    return os::kErrorNotEnoughMemory;
  }
  ssc::SessionInfoList* session = record->m_pInternalSession;
  *record = entry;
  record->Size = 0;
  record->m_hDevice = device;
  record->m_pInternalSession = session;
  interface_ = record;
  built_here_ = true;
  callback_ = nullptr;
  callback_context_ = nullptr;
  record->m_funcSscPort_RegisterSession(device, &session->Session);
  return os::kErrorSuccess;
}

uint32_t CLumivaneStorageDevice::InitializeByInterface(ssc::StorageDeviceInterface* interface) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Initialize";
  FunctionTracer tracer(kMethod);
  if (interface == nullptr || CHADevice::service_callback() == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (!in_flight_) return os::kErrorNotEnoughMemory;
  interface_ = interface;
  built_here_ = false;
  callback_ = CHADevice::service_callback();
  callback_context_ = CHADevice::service_context();
  return os::kErrorSuccess;
}

uint32_t CLumivaneStorageDevice::Initialize(const char* name, ssc::ServiceCallback callback,
                                            void* context) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Initialize";
  FunctionTracer tracer(kMethod);
  callback_ = callback;
  callback_context_ = context;
  if (name == nullptr || callback == nullptr ||
      std::strlen(name) >= kStorageNameCapacity) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (interface_ != nullptr) {
    LogAlways("%s: Interface(0x%p) has already been allocated!", kMethod,
              static_cast<void*>(interface_));
    return os::kErrorSuccess;
  }
  if (!in_flight_) return os::kErrorNotEnoughMemory;
  ssc::StorageDeviceInterface* received = nullptr;
  uint32_t returned = 0;
  const uint32_t status =
      callback(context, ssc::LV_CALLBACK_GET_STORAGE_INTERFACE, name,
               static_cast<uint32_t>(std::strlen(name)), &received, sizeof received, &returned);
  if (status != 0 || returned != sizeof received) {
    LogAlways("%s: EXITing with failure(failed), error getting storage device interface for device "
              "%s! Code %d, returnedlen = %d.", kMethod, name, static_cast<int>(status),
              static_cast<int>(returned));
    return os::kErrorInvalidParameter;
  }
  if (received == nullptr) {
    LogAlways("%s: EXITing with failure(failed), error getting storage device interface for device "
              "%s! Got NULL pointer.", kMethod, name);
    return os::kErrorInvalidParameter;
  }
  if (received->Size != ssc::kStorageInterfaceSize) {
    LogAlways("%s: EXITing with failure(failed), wrong device interface structure returned, size "
              "mismatch (%d<>%d)", kMethod, static_cast<int>(received->Size),
              static_cast<int>(ssc::kStorageInterfaceSize));
    return os::kErrorInvalidParameter;
  }
  interface_ = received;
  built_here_ = false;
  return os::kErrorSuccess;
}

void CLumivaneStorageDevice::DispatchCompleted(void* event) {
  if (event == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!",
              "CLumivaneStorageDevice::DispatchCompleted");
    return;
  }
  static_cast<os::Event*>(event)->Set();
}

void CLumivaneStorageDevice::AwaitCompletion(const char* method, void* event) {
  // A late completion writes into the caller's record and sets this event, so the wait never
  // gives up; each round that passes without it is logged.
  for (uint32_t round = 2;; ++round) {
    if (os::WaitForOne(*static_cast<os::Event*>(event), kWaitRoundMs) == os::kWaitObject0) return;
    LogAlways("%s: The command is still in progress, wait %d ms before next attempt(%u)...",
              method, static_cast<int>(kWaitRoundMs), round);
  }
}

uint32_t CLumivaneStorageDevice::ForwardSscCommand(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                   ssc::CompletionRoutine routine,
                                                   void* context) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::ForwardSscCommand";
  FunctionTracer tracer(kMethod);
  if (command == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (!Ready(false)) {
    LogAlways("%s: EXITing with failure(failed), storage device not initialized!", kMethod);
    return os::kErrorGenFailure;
  }
  if (command->m_SessionInfo == nullptr) command->m_SessionInfo = internal_session();
  if (routine != nullptr) {
    const uint32_t status =
        interface_->m_funcSscPort_Dispatch(interface_->m_hDevice, command, routine, context);
    if (status != 0) {
      LogAlways("%s: EXITing with failure, m_funcSscPort_Dispatch() failed with error code %d!",
                kMethod, static_cast<int>(status));
    }
    return status;
  }
  os::Event done(os::EventReset::kAuto, false);
  const uint32_t status =
      interface_->m_funcSscPort_Dispatch(interface_->m_hDevice, command, &DispatchCompleted, &done);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, m_funcSscPort_Dispatch() failed with error code %d!",
              kMethod, static_cast<int>(status));
    return status;
  }
  AwaitCompletion(kMethod, &done);
  return os::kErrorSuccess;
}

uint32_t CLumivaneStorageDevice::SendReadWriteSscCommand(uint64_t start, uint32_t sectors,
                                                         uint32_t sector_size, void* data,
                                                         uint32_t data_size, uint8_t* scsi_status,
                                                         uint8_t* sense, bool write) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendReadWriteSscCommand";
  FunctionTracer tracer(kMethod);
  if (data == nullptr || sense == nullptr || scsi_status == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (long_cdbs_.load() == 0 && (start > 0xFFFFFFFFull || sectors > 0xFFFF)) long_cdbs_.store(1);
  if (!Ready(true)) {
    LogAlways("%s: EXITing with failure(failed), storage device not initialized!", kMethod);
    return os::kErrorGenFailure;
  }
  ssc::LUMIVANE_SCSI_COMMAND command;
  StartCommand(&command, sense);
  command.m_DataTransferLength = sectors * sector_size;
  command.m_InlineBuffer = {data_size, 0, data};
  command.m_DataBuffers.Count = 1;
  command.m_DataBuffers.Buffers = &command.m_InlineBuffer;
  if (long_cdbs_.load() != 0) {
    command.CdbLength = 16;
    command.m_Cdb[0] = write ? kWrite16 : kRead16;
    PutBigEndian(command.m_Cdb + 2, start, 8);
    PutBigEndian(command.m_Cdb + 10, sectors, 4);
  } else {
    command.CdbLength = 10;
    command.m_Cdb[0] = write ? kWrite10 : kRead10;
    PutBigEndian(command.m_Cdb + 2, start & 0xFFFFFFFFu, 4);
    PutBigEndian(command.m_Cdb + 7, sectors & 0xFFFFu, 2);
  }
  in_flight_->Enter(&command);
  const uint32_t status = ForwardSscCommand(&command, nullptr, nullptr);
  in_flight_->Remove(&command);
  if (status != 0) {
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", kMethod,
              static_cast<int>(status));
    SetIOError();
    return status;
  }
  *scsi_status = command.m_ScsiStatus;
  if (command.m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: ForwardSscCommand() return not successfull SCSI status %u!", kMethod,
              command.m_ScsiStatus);
    LogSense(kMethod, command, sense);
    if (SenseKey(command, sense) == kSenseKeyMediumError) SetIOError();
  }
  return os::kErrorSuccess;
}

uint32_t CLumivaneStorageDevice::SendAsyncReadWriteSscCommand(StorageReadWriteRequest* request) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::SendAsyncReadWriteSscCommand";
  FunctionTracer tracer(kMethod);
  if (request == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kMethod);
    return os::kErrorInvalidParameter;
  }
  LogDetail("%s: Params(p_RWRequest = 0x%p, StartSector = 0x%" PRIX64
            ", NumberOfSectors = %u, OpCode = 0x%x ENTERed", kMethod, static_cast<void*>(request),
            BigEndian(request->record.m_Cdb + 2, 8),
            static_cast<uint32_t>(BigEndian(request->record.m_Cdb + 10, 4)),
            request->record.m_Cdb[0]);
  if (!Ready(true)) {
    LogAlways("%s: EXITing with failure(failed), storage device is not initialized!", kMethod);
    return os::kErrorGenFailure;
  }
  request->record.m_SessionInfo = internal_session();
  request->owner = this;
  in_flight_->Enter(request);
  const uint32_t status =
      ForwardSscCommand(&request->record, &AsyncReadWriteDispatchCompleted, request);
  if (status != 0) {
    in_flight_->Remove(request);
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", kMethod,
              static_cast<int>(status));
    SetIOError();
  }
  return status;
}

void CLumivaneStorageDevice::AsyncReadWriteDispatchCompleted(void* context) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::AsyncReadWriteDispatchCompleted";
  auto* request = static_cast<StorageReadWriteRequest*>(context);
  CLumivaneStorageDevice* owner = request->owner;
  if (request->record.m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: IO operation failed, scsi status %u!", kMethod, request->record.m_ScsiStatus);
    LogSense(kMethod, request->record, request->sense);
    if (SenseKey(request->record, request->sense) == kSenseKeyMediumError) owner->SetIOError();
  }
  owner->in_flight_->Remove(request);
  if (request->completion != nullptr) request->completion(request->context);
}

uint32_t CLumivaneStorageDevice::Read(StorageReadCompletion completion, void* context,
                                      uint64_t start, uint32_t sectors, void* data,
                                      uint32_t length) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Read";
  FunctionTracer tracer(kMethod);
  if (interface_ == nullptr) {
    LogAlways("%s: EXITing with failure(failed), storage device is not initialized!", kMethod);
    return os::kErrorGenFailure;
  }
  auto* read = new (std::nothrow) SynchronisationRead;
  if (read == nullptr) return os::kErrorOutOfMemory;
  StorageReadWriteRequest* request = &read->request;
  BuildStorageReadWriteRequest(request, false, start, sectors, data, length, nullptr, context);
  request->record.m_RequestStatus = 1;
  request->record.m_SessionInfo = internal_session();
  request->owner = this;
  read->completion = completion;
  const uint32_t status = ForwardSscCommand(&request->record, &AsyncCmdCompletion, read);
  if (status != 0) {
    SetIOError();
    delete read;
    LogAlways("%s: EXITing with failure, ForwardScsiCommand() failed with error %d!", kMethod,
              static_cast<int>(status));
  }
  return status;
}

void CLumivaneStorageDevice::AsyncCmdCompletion(void* context) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::AsyncCmdCompletion";
  auto* read = static_cast<SynchronisationRead*>(context);
  StorageReadWriteRequest* request = &read->request;
  uint32_t result = os::kErrorSuccess;
  if (request->record.m_ScsiStatus != ssc::kScsiGood) {
    LogAlways("%s: I/O operation failed, scsi status %u!", kMethod, request->record.m_ScsiStatus);
    LogSense(kMethod, request->record, request->sense);
    result = os::kErrorUnidentifiedError;
    if (SenseKey(request->record, request->sense) == kSenseKeyMediumError) {
      result = os::kErrorDiskOperationFailed;
      request->owner->SetIOError();
    }
  }
  const StorageReadCompletion completion = read->completion;
  const uint32_t transferred = request->record.m_DataTransferLength;
  void* const caller = request->context;
  delete read;
  completion(result, transferred, caller);
}

bool CLumivaneStorageDevice::IsExistTaskTimeout(uint32_t timeout_ms) {
  return in_flight_ && in_flight_->FindOverdue("CLumivaneStorageDevice::IsExistTaskTimeout",
                                               timeout_ms) != nullptr;
}

void CLumivaneStorageDevice::StartCommand(ssc::LUMIVANE_SCSI_COMMAND* command,
                                          uint8_t* sense) const {
  std::memset(command, 0, sizeof *command);
  command->m_Length = ssc::kScsiCommandLength;
  command->m_OwnRecord = 1;
  command->m_SenseInfoBuffer = sense;
  command->m_SenseInfoBufferLength = ssc::kFixedSenseLength;
  command->m_SessionInfo = internal_session();
}

uint32_t CLumivaneStorageDevice::Close(uint32_t flags) {
  static constexpr char kMethod[] = "CLumivaneStorageDevice::Close";
  FunctionTracer tracer(kMethod);
  for (int attempt = 2; in_flight_ && in_flight_->count() != 0; ++attempt) {
    LogAlways("%s: Some tasks are in progress, wait %d ms before next attempt(%d)...", kMethod,
              static_cast<int>(kWaitRoundMs), attempt);
    os::Sleep(kWaitRoundMs);
  }
  if (interface_ == nullptr) return os::kErrorSuccess;
  if (!built_here_) {
    ssc::ReleaseStorageInterfaceRequest request{interface_, flags};
    const uint32_t status = callback_(callback_context_, ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE,
                                      &request, sizeof request.Interface, nullptr, 0, nullptr);
    if (status != 0) {
      LogAlways("%s: Error releasing storage device interface! Code %d.", kMethod,
                static_cast<int>(status));
      return status;
    }
    interface_ = nullptr;
    return os::kErrorSuccess;
  }
  interface_->m_funcSscPort_UnregisterSession(interface_->m_hDevice,
                                              &interface_->m_pInternalSession->Session);
  std::free(interface_->m_pInternalSession);
  interface_->m_pInternalSession = nullptr;
  os::ErrorCode error = os::kErrorSuccess;
  os::DynamicLibrary* library = ImageDeviceLibrary(&error);
  if (library == nullptr) {
    LogAlways("%s: EXITing with failure, LoadLibrary(\"Vorlanset.dll\") failed with error %d",
              kMethod, static_cast<int>(error));
    return error;
  }
  auto close = library->FunctionNamed<ssc::SscPortCloseExFn>("SscPort_CloseEx");
  if (close == nullptr) {
    LogAlways("%s: EXITing with failure, invalid pointer of imported SscPort_CloseEx() function, "
              "error code %d", kMethod, static_cast<int>(os::kErrorProcNotFound));
    return os::kErrorProcNotFound;
  }
  const uint32_t status = close(interface_->m_hDevice, flags);
  if (status == 0) interface_->m_hDevice = nullptr;
  delete interface_;
  interface_ = nullptr;
  built_here_ = false;
  return status;
}

}  // namespace duplane
