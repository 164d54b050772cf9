// The entry points of the scripted shadow-copy plug-in (platform/storage_service/plugin_api/
// entry_points.h). Devices are created with the pairs "script" and "record" (absolute files);
// commands complete on the dispatching thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "tests/support/scripted_vss_device/plugin/scripted_device.h"
#include "tests/support/scripted_vss_device/vss_script.h"

using scripted_vss::ScriptedDevice;

namespace {

// Owns the open devices. A handle given to the host is the plain address of its ScriptedDevice,
// and the lock guards the list against creating, closing and listing at the same time.
struct Devices {
  std::mutex lock;
  std::vector<std::unique_ptr<ScriptedDevice>> open;

  // Compares addresses without following the handle, so a closed or foreign one can be asked
  // about. The caller holds the lock.
  bool Has(ssc::DeviceHandle handle) {
    return std::any_of(open.begin(), open.end(), [&](const auto& d) { return d.get() == handle; });
  }
};

// Built on first use, which the language makes thread-safe, and shared by the entry points below.
Devices& AllDevices() {
  static Devices devices;
  return devices;
}

}  // namespace

// Initialisation without parameters is refused with its own status; SscPort_InitEx is the variant
// that succeeds, and it ignores what it is given.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Init() { return ssc::kInitWithoutParametersRefused; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_InitEx(const ssc::NameValuePair*, uint32_t, ssc::ServiceCallback, void*) {
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Done() { return ssc::kStatusSuccess; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Query(uint32_t length, char* buffer) {
  if (buffer == nullptr) return ssc::kStatusInvalidParameter;
  const std::size_t name = std::strlen(test_support::kScriptedVssDeviceType);
  std::memcpy(buffer, test_support::kScriptedVssDeviceType, std::min<std::size_t>(length, name));
  // The terminator is written only when there is room after the whole text. For a type of 10
  // characters, a length of 11 gives text and zero, a length of 10 the text alone, and a shorter
  // one its beginning.
  if (length > name) buffer[name] = '\0';
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_EnumerateDevices(void* buffer, uint32_t* length, uint32_t) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  std::vector<ssc::DeviceListing> listings;
  {
    // The lock covers gathering the listings only; they are encoded into the caller's buffer after
    // its release.
    std::lock_guard<std::mutex> hold(AllDevices().lock);
    for (const auto& device : AllDevices().open) listings.push_back({device->name(), device->InfoPairs()});
  }
  return ssc::WriteDeviceList(listings, buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_GetDeviceInfo(ssc::DeviceHandle handle, void* buffer, uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  // Held until the entry is written, since closing takes the same lock and would otherwise destroy
  // the device while its name and pairs are read.
  std::lock_guard<std::mutex> hold(AllDevices().lock);
  if (!AllDevices().Has(handle)) return ssc::kStatusInvalidParameter;
  const auto* device = static_cast<ScriptedDevice*>(handle);
  return ssc::WriteDeviceEntry({device->name(), device->InfoPairs()}, buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Create(ssc::DeviceHandle* handle, const char* name,
                                               const ssc::NameValuePair* pairs, uint32_t count) {
  if (handle == nullptr || name == nullptr || *name == '\0') return ssc::kStatusInvalidParameter;
  const char* script = ssc::FindValue(pairs, count, test_support::kScriptPairName);
  const char* record = ssc::FindValue(pairs, count, test_support::kRecordPairName);
  // Both pairs are required and have to start with a slash: "/tmp/script" passes, "tmp/script" is
  // refused. Whether the files exist is not checked here, because the device opens them only when
  // commands arrive.
  if (script == nullptr || record == nullptr || script[0] != '/' || record[0] != '/') {
    return ssc::kStatusInvalidParameter;
  }
  // One lock spans the name check and the insertion, so two simultaneous creations of the same
  // name cannot both succeed. Names differing only in case, such as "Disk1" and "disk1", count as
  // the same.
  std::lock_guard<std::mutex> hold(AllDevices().lock);
  for (const auto& device : AllDevices().open) {
    if (ssc::EqualsNoCase(device->name(), name)) return ssc::kStatusDeviceBusy;
  }
  // The list holds pointers, so its growth moves those and not the devices, and handles given out
  // earlier stay valid.
  AllDevices().open.push_back(std::make_unique<ScriptedDevice>(name, script, record));
  *handle = AllDevices().open.back().get();
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CloseEx(ssc::DeviceHandle handle, uint32_t) {
  std::lock_guard<std::mutex> hold(AllDevices().lock);
  auto& open = AllDevices().open;
  const auto found = std::find_if(open.begin(), open.end(), [&](const auto& d) { return d.get() == handle; });
  if (found == open.end()) return ssc::kStatusInvalidParameter;
  // Erasing destroys the device and ends its handle; closing the same handle again finds nothing
  // and returns the invalid-parameter status.
  open.erase(found);
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Close(ssc::DeviceHandle handle) { return SscPort_CloseEx(handle, 0); }

// Sessions leave no trace in the plug-in: registering and unregistering only check that both
// pointers are set.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_RegisterSession(ssc::DeviceHandle handle, ssc::SessionInfo* session) {
  return handle && session ? ssc::kStatusSuccess : ssc::kStatusInvalidParameter;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_UnregisterSession(ssc::DeviceHandle handle, ssc::SessionInfo* session) {
  return handle && session ? ssc::kStatusSuccess : ssc::kStatusInvalidParameter;
}

// Gives a command that transfers data one buffer of the full transfer length, described by the
// command's own inline entry. SscPort_CommandCompleted is the counterpart that frees it.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Prepare(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) return ssc::kStatusInvalidParameter;
  if (command->m_DataTransferLength == 0) return ssc::kStatusSuccess;
  // A command that already carries buffers is refused, so the ones it has are not overwritten.
  if (command->m_DataBuffers.Count != 0 || command->m_DataBuffers.Buffers != nullptr) {
    return ssc::kStatusInvalidParameter;
  }
  // Zeroed, so bytes that a short answer does not fill read as 0 instead of old heap contents.
  void* block = std::calloc(1, command->m_DataTransferLength);
  if (block == nullptr) return ssc::kStatusNoMemory;
  command->m_RawAllocation = block;
  command->m_InlineBuffer = {command->m_DataTransferLength, ssc::kBufferOwnedByPlugin, block};
  command->m_DataBuffers.Count = 1;
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CommandCompleted(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) return ssc::kStatusInvalidParameter;
  // Both tests have to hold, so that only a block made by SscPort_Prepare is freed and a caller's
  // own buffers are left alone. Clearing the fields makes a second call harmless: the buffer
  // pointer is then null and no longer matches.
  if (command->m_DataBuffers.Buffers == &command->m_InlineBuffer &&
      (command->m_InlineBuffer.Flags & ssc::kBufferOwnedByPlugin)) {
    std::free(command->m_RawAllocation);
    command->m_RawAllocation = nullptr;
    command->m_InlineBuffer = {};
    command->m_DataBuffers.Count = 0;
    command->m_DataBuffers.Buffers = nullptr;
  }
  return ssc::kStatusSuccess;
}

// Runs the command to its end on the calling thread, so the completion routine has already been
// called when this returns. The handle is not looked up in the list; it has to belong to a device
// that stays open throughout.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Dispatch(ssc::DeviceHandle handle, ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 ssc::CompletionRoutine routine, void* context) {
  if (handle == nullptr || command == nullptr || routine == nullptr) return ssc::kStatusInvalidParameter;
  command->m_CompletionRoutine = routine;
  command->m_CompletionContext = context;
  static_cast<ScriptedDevice*>(handle)->Execute(*command);
  // Comes after Execute, so the routine finds the status and data in place. The command is not
  // touched afterwards, which lets the routine release it.
  routine(context);
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_ControlRequest(ssc::DeviceHandle, const ssc::NameValuePair*, uint32_t, void*,
                                                       uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  // No control request is supported, whatever its pairs; only a null length gets a different
  // status.
  return ssc::kStatusNotImplemented;
}
