// The entry points the storage service binds by name (entry_points.h).
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/image_device/control_requests.h"
#include "platform/image_device/creation_keys.h"
#include "platform/image_device/image_device.h"
#include "platform/image_device/module.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

using image_device::ImageDevice;
using image_device::Module;

namespace {

// Buffers of SscPort_Prepare start on a page, so that the image can be read into them directly.
constexpr size_t kBufferAlignment = 4096;

// A plain cast with no lookup in the module's device list, so the handle must be one
// SscPort_Create gave out and SscPort_CloseEx has not yet taken back.
ImageDevice* AsDevice(ssc::DeviceHandle handle) { return static_cast<ImageDevice*>(handle); }

// A device over a snapshot of an open image: "StoragePath" names the image (its Windows path)
// and "SnapshotID" the snapshot by the store's id.
std::unique_ptr<ImageDevice> OpenSnapshotDevice(const char* name, const ssc::NameValuePair* pairs,
                                                uint32_t count, std::string* error) {
  image_device::ImageModule& module = Module();
  const char* path = ssc::FindValue(pairs, count, "StoragePath");
  const char* id_text = ssc::FindValue(pairs, count, "SnapshotID");
  uint32_t id = 0;
  // A string_view cannot be built from null. SscPort_Create comes here only after it has found the
  // "SnapshotID" pair, so id_text is set.
  const std::string_view id_view(id_text);
  const auto [end, parsed] = std::from_chars(id_view.data(), id_view.data() + id_view.size(), id);
  // The whole text must be a decimal number that fits 32 bits and is not zero: "12" passes, while
  // "12x" stops before the end, an empty text parses nothing, and "4294967296" is out of range.
  if (parsed != std::errc() || end != id_view.data() + id_view.size() || id == 0) {
    *error = "the creation pair \"SnapshotID\" is no snapshot id: '" + std::string(id_view) + "'";
    return nullptr;
  }
  if (path == nullptr || *path == '\0') {
    *error = "the creation pair \"StoragePath\" is missing";
    return nullptr;
  }
  std::unique_ptr<ImageDevice> device;
  // The callback runs with the open image that has this path, and the new device shares that
  // image's file and snapshot store, so it stays usable after the callback returns. If
  // OpenSnapshot refuses, it has set the error itself and device stays null; the text below is for
  // a path no open device has.
  if (!module.WithImage(path, [&](ImageDevice& image) {
        device = ImageDevice::OpenSnapshot(name, image, id, ssc::CopyPairs(pairs, count),
                                           module.identity(), module.workers(), error);
      })) {
    *error = std::string("no open device has the image '") + path + "'";
  }
  return device;
}

}  // namespace

// Initialisation needs the pairs, the callback and its context, so this form sets up nothing and
// refuses.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Init() { return ssc::kInitWithoutParametersRefused; }

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_InitEx(const ssc::NameValuePair* pairs, uint32_t count,
                                               ssc::ServiceCallback callback, void* context) {
  return Module().Initialize(pairs, count, callback, context);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Done() {
  Module().Finish();
  return ssc::kStatusSuccess;
}

// Copies as much of the device type name as fits. The terminating zero is written only when length
// exceeds the name: for a name of 10 characters, length 11 gives text and zero, length 10 the text
// alone, and length 0 writes nothing.
LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Query(uint32_t length, char* buffer) {
  if (buffer == nullptr) return ssc::kStatusInvalidParameter;
  const size_t name = std::strlen(image_device::kDeviceTypeName);
  std::memcpy(buffer, image_device::kDeviceTypeName, std::min<size_t>(length, name));
  if (length > name) buffer[name] = '\0';
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_EnumerateDevices(void* buffer, uint32_t* length,
                                                         uint32_t) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  return ssc::WriteDeviceList(Module().Listings(), buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_GetDeviceInfo(ssc::DeviceHandle handle, void* buffer,
                                                      uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  ssc::DeviceListing listing;
  // The listing is filled while WithDevice holds the device for the callback and written out after
  // that, from the listing alone. A handle the module does not know leaves the callback unrun and
  // reports a length of 0.
  if (!Module().WithDevice(handle, [&](ImageDevice& d) { listing = {d.name(), d.InfoPairs()}; })) {
    *length = 0;
    return ssc::kStatusInvalidParameter;
  }
  return ssc::WriteDeviceEntry(listing, buffer, length);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Create(ssc::DeviceHandle* handle, const char* name,
                                               const ssc::NameValuePair* pairs, uint32_t count) {
  image_device::ImageModule& module = Module();
  if (handle == nullptr || name == nullptr || *name == '\0') {
    module.Log(ssc::kLogAlways, "create: no device name or handle given");
    return ssc::kStatusInvalidParameter;
  }
  std::string error;
  // The mere presence of the pair selects a snapshot device, even with an empty value, which
  // OpenSnapshotDevice then refuses. The ordinary creation keys are not read on this path.
  if (ssc::FindValue(pairs, count, "SnapshotID") != nullptr) {
    auto device = OpenSnapshotDevice(name, pairs, count, &error);
    if (!device) {
      module.Log(ssc::kLogAlways, "cannot create snapshot device '%s': %s", name, error.c_str());
      return ssc::kStatusUnsuccessful;
    }
    module.Log(ssc::kLogInfo, "opened snapshot device '%s' on '%s'", name,
               device->keys().file.c_str());
    *handle = device.get();
    module.Add(std::move(device));
    return ssc::kStatusSuccess;
  }
  // The status tells the failures apart: unusable keys give kStatusInvalidParameter, an image that
  // does not open kStatusUnsuccessful, and a device the module will not add kStatusDeviceBusy.
  const auto keys = image_device::ReadCreationKeys(pairs, count, &error);
  if (!keys) {
    module.Log(ssc::kLogAlways, "cannot create device '%s': %s", name, error.c_str());
    return ssc::kStatusInvalidParameter;
  }
  auto device = ImageDevice::Open(name, *keys, ssc::CopyPairs(pairs, count), module.identity(),
                                  module.workers(), &error);
  if (!device) {
    module.Log(ssc::kLogAlways, "cannot create device '%s': %s", name, error.c_str());
    return ssc::kStatusUnsuccessful;
  }
  // Taken before the move, which leaves device empty. The handle is written only once Add has
  // accepted the device, and the refusal message uses name and keys because ownership has already
  // been passed on.
  ImageDevice* const opened = device.get();
  if (module.Add(std::move(device)) != ssc::kStatusSuccess) {
    module.Log(ssc::kLogAlways, "device '%s' or its file '%s' is already open", name,
               keys->file.c_str());
    return ssc::kStatusDeviceBusy;
  }
  module.Log(ssc::kLogInfo, "opened device '%s' on '%s' (header %llu, buffering %s, async %s, %s)",
             name, keys->file.c_str(), static_cast<unsigned long long>(keys->header_bytes),
             keys->buffering ? "yes" : "no", keys->async ? "yes" : "no",
             keys->read_only ? "read-only" : "read-write");
  *handle = opened;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CloseEx(ssc::DeviceHandle handle, uint32_t) {
  // Taking the device out of the module's list comes first, so that a second close of the same
  // handle finds nothing. This function then owns the device and destroys it on return.
  std::unique_ptr<ImageDevice> device = Module().Remove(handle);
  if (!device) {
    Module().Log(ssc::kLogAlways, "close: no such device (%p)", handle);
    return ssc::kStatusInvalidParameter;
  }
  Module().Log(ssc::kLogInfo, "closing device '%s'", device->name().c_str());
  // Refuses new commands and blocks until those in flight have completed, so a close can take as
  // long as the slowest of them.
  device->Drain();
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Close(ssc::DeviceHandle handle) {
  return SscPort_CloseEx(handle, 0);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_RegisterSession(ssc::DeviceHandle handle,
                                                        ssc::SessionInfo* session) {
  if (handle == nullptr || session == nullptr) return ssc::kStatusInvalidParameter;
  AsDevice(handle)->SessionStarted(image_device::NexusOf(*session));
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_UnregisterSession(ssc::DeviceHandle handle,
                                                          ssc::SessionInfo* session) {
  if (handle == nullptr || session == nullptr) return ssc::kStatusInvalidParameter;
  // The nexus is derived from the session afresh, so the session must still carry what it had at
  // SscPort_RegisterSession for the reservations to match it.
  AsDevice(handle)->SessionEnded(image_device::NexusOf(*session));
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Prepare(ssc::DeviceHandle,
                                                ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) return ssc::kStatusInvalidParameter;
  // A command that moves no data gets no buffer, and SscPort_CommandCompleted then finds nothing
  // of ours to free.
  if (command->m_DataTransferLength == 0) return ssc::kStatusSuccess;
  if (command->m_DataBuffers.Count != 0 || command->m_DataBuffers.Buffers != nullptr) {
    return ssc::kStatusInvalidParameter;  // the command has buffers already
  }
  // Rounded up to whole pages, since aligned_alloc wants a multiple of the alignment: 512 bytes
  // become 4096, and 4097 become 8192. Widening to size_t before the addition keeps a 32-bit
  // length near its limit from wrapping.
  const size_t size = (size_t(command->m_DataTransferLength) + kBufferAlignment - 1) /
                      kBufferAlignment * kBufferAlignment;
  void* block = std::aligned_alloc(kBufferAlignment, size);
  if (block == nullptr) return ssc::kStatusNoMemory;
  command->m_RawAllocation = block;
  // The buffer is described with the length the command asked for, not the rounded size of the
  // block.
  command->m_InlineBuffer = {command->m_DataTransferLength, ssc::kBufferOwnedByPlugin, block};
  command->m_DataBuffers.Count = 1;
  // Points into the command record itself, so the record must stay at its address until
  // SscPort_CommandCompleted, which knows our buffer by this very pointer.
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_CommandCompleted(ssc::DeviceHandle,
                                                         ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) return ssc::kStatusInvalidParameter;
  // Only what SscPort_Prepare gave the command is released.
  if (command->m_DataBuffers.Buffers == &command->m_InlineBuffer &&
      (command->m_InlineBuffer.Flags & ssc::kBufferOwnedByPlugin)) {
    std::free(command->m_RawAllocation);
    // Clearing the fields makes a repeated call release nothing and lets SscPort_Prepare accept
    // the record again.
    command->m_RawAllocation = nullptr;
    command->m_InlineBuffer = {};
    command->m_DataBuffers.Count = 0;
    command->m_DataBuffers.Buffers = nullptr;
  }
  return ssc::kStatusSuccess;
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_Dispatch(ssc::DeviceHandle handle,
                                                 ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 ssc::CompletionRoutine routine, void* context) {
  if (handle == nullptr) return ssc::kStatusInvalidParameter;
  // On success the routine is called exactly once, possibly before this returns; with any other
  // status the command was not started and the routine is not called.
  return AsDevice(handle)->Dispatch(command, routine, context);
}

LUMIVANE_PLUGIN_EXPORT uint32_t SscPort_ControlRequest(ssc::DeviceHandle handle,
                                                       const ssc::NameValuePair* pairs,
                                                       uint32_t count, void* answer,
                                                       uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  // Without a handle the request is for the module as a whole, not for one device.
  if (handle == nullptr) return image_device::ModuleControlRequest(pairs, count, answer, length);
  // Stands as the answer when the module does not know the handle, because the callback that would
  // replace it never runs.
  ssc::Status status = ssc::kStatusInvalidParameter;
  Module().WithDevice(handle, [&](ImageDevice& device) {
    status = image_device::DeviceControlRequest(device, pairs, count, answer, length);
  });
  return status;
}
