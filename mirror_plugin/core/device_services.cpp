// The device core's requests to the storage service (its callback) and the data buffers of the
// service's commands.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/interface_list_buffer.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

// Carries the device's requests to the service's callback and turns the answers into results, and
// lends SCSI commands their data buffers. The two interface-list getters share AskService, which
// copes with answers of unknown length. A storage interface is checked before it is handed out and
// goes back through the matching release method. SscPrepare and SscCommandCompleted form a pair
// around a command: the second frees just what the first attached, which it knows by the inline
// buffer and its ownership flag.
constexpr size_t kCommandBufferAlignment = 4096;

// Asks the service with `code` for an answer of any length; false when it refuses.
bool AskService(uint32_t code, std::vector<uint8_t>* answer) {
  // Without a callback the request counts as refused, so both list getters then fail with their
  // list already emptied.
  ssc::ServiceCallback callback = CHADevice::service_callback();
  if (callback == nullptr) return false;
  answer->assign(4096, 0);
  // The needed length can change between two calls, so the number of tries is bounded. If the
  // service finds 4096 bytes too small and reports 10000, the second try offers 10000.
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint32_t returned = 0;
    const uint32_t result = callback(CHADevice::service_context(), code, nullptr, 0,
                                     answer->data(), static_cast<uint32_t>(answer->size()),
                                     &returned);
    if (result == 0) {
      // The reported length is capped at the buffer's, so a larger count cannot stretch the answer
      // with bytes that were never received.
      answer->resize(returned < answer->size() ? returned : answer->size());
      return true;
    }
    // Another try makes sense only when the reported length exceeds the buffer just offered;
    // otherwise the same size would be refused again.
    if (result != ssc::kCallbackOutputTooSmall || returned <= answer->size()) return false;
    answer->assign(returned, 0);
  }
  return false;
}

}  // namespace

uint32_t CHADevice::get_storage_device_interface_by_name(const std::string& name,
                                                         ssc::StorageDeviceInterface** out) {
  static const char kName[] = "CHADevice::get_storage_device_interface_by_name";
  FunctionTracer trace(kName);
  ssc::ServiceCallback callback = service_callback();
  if (name.empty() || out == nullptr || callback == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  ssc::StorageDeviceInterface* interface = nullptr;
  uint32_t returned = 0;
  // The name travels without its terminating null, its length given separately. The answer is the
  // pointer itself, so the output buffer is the pointer variable.
  const uint32_t result =
      callback(service_context(), ssc::LV_CALLBACK_GET_STORAGE_INTERFACE, name.data(),
               static_cast<uint32_t>(name.size()), &interface, sizeof interface, &returned);
  if (result != 0) {
    LogAlways("%s: EXITing with failure(failed), error getting storage device interface for "
              "device %s, error code  0x%x.",
              kName, name.c_str(), result);
    return os::kErrorInvalidParameter;
  }
  if (returned != sizeof interface) {
    LogAlways("%s: EXITing with failure(failed), error getting storage device interface for "
              "device %s, returnedlen %d<>%d storage interface pointer length.",
              kName, name.c_str(), static_cast<int>(returned), static_cast<int>(sizeof interface));
    return os::kErrorInvalidParameter;
  }
  // The structure's own Size must match before any caller uses it. On every failure path *out
  // stays as the caller left it.
  if (interface == nullptr || interface->Size != ssc::kStorageInterfaceSize) {
    LogAlways("%s: EXITing with failure(failed), wrong device interface structure returned, size "
              "mismatch (%d<>%d)",
              kName, interface == nullptr ? 0 : static_cast<int>(interface->Size),
              static_cast<int>(ssc::kStorageInterfaceSize));
    return os::kErrorInvalidParameter;
  }
  *out = interface;
  LogDetail("%s: EXITing with success", kName);
  return os::kErrorSuccess;
}

uint32_t CHADevice::release_storage_device_interface(ssc::StorageDeviceInterface** interface) {
  ssc::ServiceCallback callback = service_callback();
  if (interface == nullptr || *interface == nullptr || callback == nullptr) {
    return os::kErrorInvalidParameter;
  }
  ssc::ReleaseStorageInterfaceRequest request{*interface, 0};
  const uint32_t result = callback(service_context(), ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE,
                                   &request, sizeof request.Interface, nullptr, 0, nullptr);
  // After a refused release *interface keeps its value, so the caller still holds the interface;
  // it is cleared only on success.
  if (result != 0) {
    LogAlways("%s: Error releasing storage device interface, error code 0x%x.",
              "CHADevice::release_storage_device_interface", result);
    return result;
  }
  *interface = nullptr;
  return os::kErrorSuccess;
}

uint32_t CHADevice::GetNetInterfacesList(NodeInterfaces* out) {
  out->interfaces.clear();
  std::vector<uint8_t> answer;
  if (!AskService(ssc::LV_CALLBACK_GET_IP_INTERFACES, &answer)) return os::kErrorGenFailure;
  // An empty answer is a success with no interfaces, not an error.
  if (!answer.empty()) LoadInterfaceList(answer.data(), answer.size(), 3, out);
  return os::kErrorSuccess;
}

uint32_t CHADevice::GetNetControlInterfacesList(NodeInterfaces* out) {
  out->interfaces.clear();
  std::vector<uint8_t> answer;
  if (!AskService(ssc::LV_CALLBACK_GET_CONTROL_INTERFACES, &answer)) return os::kErrorGenFailure;
  if (!answer.empty()) LoadControlInterfaceList(answer.data(), answer.size(), 1, out);
  return os::kErrorSuccess;
}

uint32_t CHADevice::SscPrepare(ssc::LUMIVANE_SCSI_COMMAND* command) {
  // A command that already has buffers is refused, since attaching another would lose track of
  // them.
  if (command == nullptr || command->m_DataBuffers.Count != 0) return ssc::kStatusInvalidParameter;
  const uint32_t length = command->m_DataTransferLength;
  // A command without data gets no buffer, and its completion then finds nothing to free.
  if (length == 0) return ssc::kStatusSuccess;
  // aligned_alloc wants a size that is a multiple of the alignment. A length of 5000 gives 9095 /
  // 4096 = 2 blocks, so 8192 bytes.
  const size_t padded = (length + kCommandBufferAlignment - 1) / kCommandBufferAlignment *
                        kCommandBufferAlignment;
  void* block = std::aligned_alloc(kCommandBufferAlignment, padded);
  if (block == nullptr) return ssc::kStatusNoMemory;
  command->m_RawAllocation = block;
  // The entry states the transfer length, not the padded size, so the padding stays invisible to
  // the buffer's users.
  command->m_InlineBuffer = {length, ssc::kBufferOwnedByPlugin, block};
  command->m_DataBuffers.Count = 1;
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return ssc::kStatusSuccess;
}

uint32_t CHADevice::SscCommandCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) return ssc::kStatusInvalidParameter;
  // Only what SscPrepare gave the command is released.
  if (command->m_DataBuffers.Buffers == &command->m_InlineBuffer &&
      (command->m_InlineBuffer.Flags & ssc::kBufferOwnedByPlugin) != 0) {
    // Clearing the fields after the free makes a second completion harmless and lets the command
    // pass SscPrepare's count check again.
    std::free(command->m_RawAllocation);
    command->m_RawAllocation = nullptr;
    command->m_InlineBuffer = {};
    command->m_DataBuffers.Count = 0;
    command->m_DataBuffers.Buffers = nullptr;
  }
  return ssc::kStatusSuccess;
}

}  // namespace duplane
