// The exported entry points of Duplane, the mirror plug-in that the storage service loads.
#include <cstring>
#include <memory>
#include <mutex>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/entry/device_creation.h"
#include "mirror_plugin/entry/device_information.h"
#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/entry/module_life.h"
#include "mirror_plugin/entry/module_settings.h"
#include "mirror_plugin/entry/volume_scan.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/entry_points.h"

namespace {

using duplane::CHADevice;
using duplane::DeviceDescriptor;

// The device type of mirrored devices in the service's device lists and information, the name
// the console and the automation library look for.
constexpr char kDeviceTypeName[] = "Du Plane";

// The device object behind a handle the service holds (null when the handle names none).
CHADevice* DeviceOf(ssc::DeviceHandle handle) {
  // The handle is the descriptor's own address and is cast back without a list search or the
  // list's lock. A descriptor that is only listed has no device, so it gives null just as a null
  // handle does.
  return handle != nullptr ? static_cast<DeviceDescriptor*>(handle)->device.get() : nullptr;
}

}  // namespace

// Refuses without touching the reference count: the settings pairs and the service callback arrive
// through SscPort_InitEx.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Init() { return ssc::kInitWithoutParametersRefused; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_InitEx(const ssc::NameValuePair* pairs, uint32_t count,
                                               ssc::ServiceCallback callback, void* context) {
  return duplane::InitializeModule(pairs, count, callback, context);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Done() { return duplane::ShutdownModule(); }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Query(uint32_t length, char* buffer) {
  // `length` is the room in `buffer`. The name has 8 characters: a length of 5 gives "Du Pl", 8
  // gives the whole name without a terminator, and 9 or more adds the terminator at index 8. A
  // name cut short still reports success, so the caller has to allow for text that is not
  // terminated.
  duplane::FunctionTracer tracer("SscPort_Query");
  if (buffer == nullptr) return ssc::kStatusInvalidParameter;
  const uint32_t name_length = sizeof kDeviceTypeName - 1;
  std::memcpy(buffer, kDeviceTypeName, length < name_length ? length : name_length);
  if (length > name_length) buffer[name_length] = '\0';
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_EnumerateDevices(void* buffer, uint32_t* length,
                                                         uint32_t force) {
  duplane::DeviceList& list = duplane::Devices();
  // Held over the rescan and the answer, so the answer shows the list just as the rescan left it.
  // List_EnumerateDevices takes the same lock again on this thread, so the lock has to be one its
  // owner can enter twice.
  std::lock_guard hold(list.lock());
  // Just the low byte of `force` counts: 1 asks for a rescan, 0x100 becomes 0 and does not.
  const uint8_t rescan = static_cast<uint8_t>(force);
  duplane::LogDetail("force: %u", rescan);
  if (rescan != 0) {
    const duplane::ModuleSettings& settings = duplane::Settings();
    // The volume source is null when volumes are switched off or the system offers none.
    duplane::RescanDevices(list, settings.volume_source.get(), settings.symlink_prefix);
  }
  return duplane::List_EnumerateDevices(buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_GetDeviceInfo(ssc::DeviceHandle handle, void* buffer,
                                                      uint32_t* length) {
  return duplane::GetDeviceInfo(handle, buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Create(ssc::DeviceHandle* handle, const char* name,
                                               const ssc::NameValuePair* pairs, uint32_t count) {
  return duplane::CreateDevice(duplane::Settings(), handle, name, pairs, count);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CloseEx(ssc::DeviceHandle handle, uint32_t flags) {
  duplane::DeviceList& list = duplane::Devices();
  std::unique_ptr<DeviceDescriptor> descriptor;
  {
    // This scope ends before CloseDevice runs, so a slow close does not hold up requests for other
    // devices. The wait inside UnlinkWhenUnused gives the lock up too, which lets the requests
    // under way call Release.
    std::unique_lock hold(list.lock());
    descriptor = list.UnlinkWhenUnused(handle, hold);
  }
  // Null, unknown and merely listed handles all end here, and so does a second close of a handle
  // whose first close is still running, since the descriptor is already unlinked.
  if (!descriptor) {
    duplane::LogAlways("Invalid device pointer (0x" LV_POINTER ").", duplane::PointerValue(handle));
    return ssc::kStatusInvalidParameter;
  }
  duplane::LogDetail("Closing device '%s'...", descriptor->name.c_str());
  // The descriptor is out of the list and belongs to this function alone, with no acquired request
  // left on it. On result 0 it is freed on return together with its device, and the handle is
  // dead.
  const uint32_t result = descriptor->device->CloseDevice(descriptor.get(), flags);
  if (result != 0) {
    std::lock_guard hold(list.lock());
    // A refused close puts the same descriptor back, so its address, and with it the service's
    // handle, stays valid. It returns at the front of the list, whatever its place was before.
    list.PushFront(std::move(descriptor));
  }
  return result;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Close(ssc::DeviceHandle handle) {
  return SscPort_CloseEx(handle, 0);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_RegisterSession(ssc::DeviceHandle handle,
                                                        ssc::SessionInfo* session) {
  // The handle must stay open until the call returns: DeviceOf does not raise in_use, the count a
  // close waits on. The same holds for unregistering a session and for SscPort_Dispatch.
  CHADevice* device = DeviceOf(handle);
  return device != nullptr ? device->RegisterSession(session) : ssc::kStatusInvalidParameter;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_UnregisterSession(ssc::DeviceHandle handle,
                                                          ssc::SessionInfo* session) {
  CHADevice* device = DeviceOf(handle);
  return device != nullptr ? device->UnregisterSession(session) : ssc::kStatusInvalidParameter;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Prepare(ssc::DeviceHandle,
                                                ssc::LUMIVANE_SCSI_COMMAND* command) {
  // The handle is ignored here and in SscPort_CommandCompleted: both work from the command through
  // static functions of the device class.
  return CHADevice::SscPrepare(command);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CommandCompleted(ssc::DeviceHandle,
                                                         ssc::LUMIVANE_SCSI_COMMAND* command) {
  return CHADevice::SscCommandCompleted(command);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Dispatch(ssc::DeviceHandle handle,
                                                 ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 ssc::CompletionRoutine routine, void* context) {
  CHADevice* device = DeviceOf(handle);
  if (command == nullptr || device == nullptr) return ssc::kStatusInvalidParameter;
  // Stored before the dispatch, so the command already carries its routine and context however
  // early it completes. A call refused above leaves the command unchanged.
  command->m_CompletionRoutine = routine;
  command->m_CompletionContext = context;
  return device->SscDispatch(command, routine, context);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_ControlRequest(ssc::DeviceHandle handle,
                                                       const ssc::NameValuePair* pairs,
                                                       uint32_t count, void* answer,
                                                       uint32_t* length) {
  duplane::DeviceList& list = duplane::Devices();
  // The device stays alive for the whole request: a close waits until it is released.
  DeviceDescriptor* descriptor = handle != nullptr ? list.Acquire(handle) : nullptr;
  // A null handle is a request without a device and goes on with a null device pointer. A handle
  // that names no open device is refused instead of being taken for such a request.
  if (handle != nullptr && descriptor == nullptr) {
    duplane::LogAlways("Invalid device pointer (0x" LV_POINTER ").", duplane::PointerValue(handle));
    return ssc::kStatusInvalidParameter;
  }
  duplane::ControlContext context;
  context.folders = &duplane::Settings().image_folders;
  // IsOpenImage takes the list's lock itself, which is free here because Acquire gives it up
  // before returning.
  context.open_image = duplane::IsOpenImage;
  const uint32_t status = duplane::DispatchControlRequest(
      context, descriptor != nullptr ? descriptor->device.get() : nullptr, pairs, count, answer,
      length);
  // Pairs with the Acquire above. A return added between the two would leave in_use above 0, and a
  // later close of the device would wait forever.
  if (descriptor != nullptr) list.Release(descriptor);
  return status;
}
