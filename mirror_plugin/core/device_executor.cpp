// The mirrored device as the copy offload's command executor: commands run on this device
// through its own dispatch, and on other LUNs that the service opens by their identification.
#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/service_ask.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

constexpr uint8_t kIdentificationDescriptor = 0xE4;
constexpr uint8_t kDeviceIdentificationPage = 0x83;
// Fits one byte, so byte 4 of the INQUIRY CDB can carry the whole allocation length while byte 3
// stays 0.
constexpr uint32_t kIdentificationAnswerLength = 248;
// The longest designator copied. It starts at byte 8 of the descriptor, so the caller's buffer
// needs at least 28 bytes.
constexpr uint32_t kMaxDesignatorLength = 20;

}  // namespace

// The completion routine that execScsiCommand gives to SscDispatch; the context is its event.
void CHADevice::execScsiCommandCompleted(void* event) { static_cast<os::Event*>(event)->Set(); }

// Runs a command through the device's own dispatch and waits for it. True means that it completed,
// not that it succeeded: the caller must still look at m_ScsiStatus.
bool CHADevice::execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::execScsiCommand";
  FunctionTracer trace(kName);
  // Manual reset keeps the event set once the routine has run, so a completion between the test
  // and the wait below is not lost.
  os::Event completed(os::EventReset::kManual, false);
  const uint32_t dispatched =
      SscDispatch(command, &CHADevice::execScsiCommandCompleted, &completed);
  // The routine will not run after a failed dispatch, so the event can go out of scope here
  // without waiting.
  if (dispatched != 0) {
    LogAlways("%s: m_pHADevice->SscDispatch() failed, error code %d!", kName,
              static_cast<int>(dispatched));
    return false;
  }
  if (!completed.IsSet()) {
    LogDetail("%s: Waiting for Ssc 0x%p to complete...", kName, static_cast<void*>(command));
    // No timeout: the event is on this stack and the command belongs to the caller, so both must
    // outlive the completion.
    os::WaitForOne(completed, os::kInfinite);
  }
  return true;
}

// Ends a command that a before-hook took over, the kFilterTakenOver way out of SscDispatch. It
// completes the task and returns it to its pool, in that order, as SscDispatch does for the rest.
bool CHADevice::onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::onSscCompleted");
  // The task stays with a command that a filter took over: it knows the command's issuer and
  // kind, which the completion needs, whoever issued the command.
  auto* task = static_cast<CSscRequestTask*>(command->m_RequestTask);
  if (task == nullptr) {
    // Without a task, the routine and context stored in the command itself are used.
    CompleteSscCommandRequest(command, command->m_CompletionRoutine, command->m_CompletionContext);
    return true;
  }
  CTaskPool* pool = task->task_pool();
  task->CompleteTask();
  pool->PushTask(task);
  return true;
}

// Returns the service's object for the LUN that the descriptor names, or nullptr on any failure.
// What is opened here is given back through closeDeviceLun.
LunObject CHADevice::openDeviceLun(const uint8_t* descriptor) {
  static const char kName[] = "CHADevice::openDeviceLun";
  FunctionTracer trace(kName);
  if (descriptor == nullptr || descriptor[0] != kIdentificationDescriptor) return nullptr;
  if (device_handle_ == nullptr) {
    LogAlways("%s: Current device(0x%p) isn't found!", kName, static_cast<void*>(this));
    return nullptr;
  }
  // Skips the descriptor's first four bytes, so the request starts at the designator: its header
  // in bytes 4 to 7 and the identifier from byte 8, the layout getDeviceCSCDDescriptor writes. The
  // pointer is borrowed from the caller's buffer.
  const ssc::LunObjectByVpdIdRequest request{device_handle_, descriptor + 4};
  void* lun = nullptr;
  const uint32_t result = AskService(ssc::LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID, request, &lun);
  if (result != 0) {
    LogAlways("%s: Global callback LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID failed, with error code %d!",
              kName, static_cast<int>(result));
    return nullptr;
  }
  LogDetail("%s: Callback LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID complete successfully "
            "(OutputParams.hLunDevice = 0x%p).",
            kName, lun);
  return lun;
}

// Two things can go wrong: the callback may fail, or it may succeed and report that the command
// was not run. True needs both to go well, and the command's own status is still to be checked.
bool CHADevice::execScsiCommandEx(LunObject lun, ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::execScsiCommandEx";
  FunctionTracer trace(kName);
  const ssc::LunExecRequest request{lun, command};
  uint32_t started = 0;
  const uint32_t result = AskService(ssc::LV_DEVICE_LUN_EXEC_SCSI_CMD, request, &started);
  if (result != 0) {
    LogAlways("%s: Global callback LV_DEVICE_LUN_EXEC_SCSI_CMD failed, with error code %d!",
              kName, static_cast<int>(result));
    return false;
  }
  LogDetail("%s: Callback LV_DEVICE_LUN_EXEC_SCSI_CMD complete successfully "
            "(OutputParams.bResult = 0x%p).",
            kName, reinterpret_cast<void*>(static_cast<uintptr_t>(started)));
  return started != 0;
}

void CHADevice::closeDeviceLun(LunObject lun) {
  static const char kName[] = "CHADevice::closeDeviceLun";
  FunctionTracer trace(kName);
  const uint32_t result =
      AskService(ssc::LV_DEVICE_LUN_CLOSE_CMD, lun, static_cast<uint8_t*>(nullptr));
  if (result != 0) {
    LogAlways("%s: Global callback LV_DEVICE_LUN_CLOSE_CMD failed, with error code %d!", kName,
              static_cast<int>(result));
  } else {
    LogDetail("%s: Callback LV_DEVICE_LUN_CLOSE_CMD complete successfully.", kName);
  }
}

// Asks this device for its identification page with an INQUIRY and copies the first designator of
// the wanted type into the descriptor. Some bits are merged and bytes 2, 3 and 6 are left alone,
// so the caller must have initialised the buffer.
bool CHADevice::getDeviceCSCDDescriptor(uint8_t designator_type, uint8_t* descriptor) {
  FunctionTracer trace("CHADevice::getDeviceCSCDDescriptor");
  std::vector<uint8_t> page(kIdentificationAnswerLength, 0);
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
  command.m_Length = ssc::kScsiCommandLength;
  command.m_OwnRecord = 1;
  command.CdbLength = 6;
  command.m_Cdb[0] = 0x12;  // INQUIRY
  command.m_Cdb[1] = 0x01;  // EVPD
  command.m_Cdb[2] = kDeviceIdentificationPage;
  command.m_Cdb[3] = 0;
  command.m_Cdb[4] = static_cast<uint8_t>(kIdentificationAnswerLength);
  command.m_DirectionFlags = ssc::kDataIn;
  command.m_DataTransferLength = kIdentificationAnswerLength;
  command.m_InlineBuffer = {kIdentificationAnswerLength, 0, page.data()};
  command.m_DataBuffers.Count = 1;
  // Points into the command itself, so the command must not be copied or moved after this.
  command.m_DataBuffers.Buffers = &command.m_InlineBuffer;
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sizeof sense;
  // At least four bytes are needed, because page[3] holds the length of the list.
  if (!execScsiCommand(&command) || command.m_ScsiStatus == ssc::kScsiCheckCondition ||
      command.m_DataTransferLength <= 3) {
    LogAlways("LUN %u returned error for query ids!", 0u);
    return false;
  }
  const size_t answered = command.m_DataTransferLength < page.size() ? command.m_DataTransferLength
                                                                     : page.size();
  // Ends the walk at the shorter of what arrived and what the page claims. With page[3] = 36 and
  // 248 bytes answered, end is 40; with 255 claimed it stays 248.
  const size_t end = std::min<size_t>(answered, 4 + static_cast<size_t>(page[3]));
  // Each designator has a 4-byte header, which must lie wholly before end. One of 16 bytes at
  // offset 4 puts the next at 24.
  for (size_t at = 4; at + 4 <= end;) {
    const uint8_t* item = page.data() + at;
    const size_t length = item[3];
    if ((item[1] & 0x0F) == designator_type) {
      if (length > kMaxDesignatorLength) {
        LogAlways("Descriptor (type 0x%x): incorrect identifier length (%u). It must be 20 or "
                  "less.",
                  designator_type, static_cast<unsigned>(length));
        return false;
      }
      if (at + 4 + length > end) return false;  // a designator cut off by the answer
      descriptor[0] = kIdentificationDescriptor;
      // Keeps the top three bits and sets the device type to 0, a direct-access block device.
      descriptor[1] &= 0xE0;
      // The code set comes from the low half of item[0], the association and type from item[1]. A
      // binary NAA designator of 8 bytes, starting 01 03, gives a low half of 1 here, 3 in the low
      // half of byte 5 and 8 in byte 7.
      descriptor[4] = static_cast<uint8_t>((descriptor[4] & 0xF0) | (item[0] & 0x0F));
      descriptor[5] = static_cast<uint8_t>((descriptor[5] & 0xC0) | (item[1] & 0x30) |
                                           (item[1] & 0x0F));
      descriptor[7] = static_cast<uint8_t>(length);
      std::memcpy(descriptor + 8, item + 4, length);
      return true;
    }
    at += 4 + length;
  }
  // No designator of the wanted type was found, and the descriptor is unchanged.
  return false;
}

}  // namespace duplane
