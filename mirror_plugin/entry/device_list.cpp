#include "mirror_plugin/entry/device_list.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mirror_plugin/browser/owned_files.h"
#include "mirror_plugin/browser/path_confinement.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The answer in the codec's layout, or only its length when the caller gave no buffer.
template <typename Write>
ssc::Status WriteChecked(void* out, uint32_t* length, Write write) {
  if (out != nullptr) return write(out, length);
  const uint32_t room = *length;
  *length = 0;
  write(nullptr, length);  // measures: nothing fits in 0 bytes
  return room < *length ? ssc::kStatusBufferTooSmall : ssc::kStatusInvalidParameter;
}

}  // namespace

DeviceDescriptor::DeviceDescriptor() = default;
DeviceDescriptor::~DeviceDescriptor() = default;

const std::string* DeviceDescriptor::Value(const std::string& key) const {
  for (const auto& [pair_name, value] : pairs) {
    if (ssc::EqualsNoCase(pair_name, key)) return &value;
  }
  return nullptr;
}

std::unique_ptr<DeviceDescriptor> MakeDeviceDescriptor(const std::string& name, uint64_t header,
                                                       const std::string& file,
                                                       const DeviceFlags& flags,
                                                       const std::string& storage) {
  auto descriptor = std::make_unique<DeviceDescriptor>();
  descriptor->name = name;
  descriptor->pairs.emplace_back("header", std::to_string(header));
  if (!file.empty()) {
    descriptor->pairs.emplace_back("file", file);
    descriptor->pairs.emplace_back("buffering", YesNo(flags.buffering));
    descriptor->pairs.emplace_back("asyncmode", YesNo(flags.asyncmode));
    descriptor->pairs.emplace_back("readonly", YesNo(flags.readonly));
    descriptor->pairs.emplace_back("highavailability", YesNo(flags.highavailability));
  }
  if (!storage.empty()) descriptor->pairs.emplace_back("storage", storage);
  return descriptor;
}

void DeviceList::PushFront(std::unique_ptr<DeviceDescriptor> descriptor) {
  descriptor->next = head_;
  head_ = descriptor.release();
}

std::unique_ptr<DeviceDescriptor> DeviceList::Unlink(DeviceDescriptor** link) {
  std::unique_ptr<DeviceDescriptor> descriptor(*link);
  *link = descriptor->next;
  descriptor->next = nullptr;
  return descriptor;
}

DeviceDescriptor** DeviceList::FindByHandle(const void* handle) {
  for (DeviceDescriptor** link = &head_; *link != nullptr; link = &(*link)->next) {
    if (*link == handle) return link;
  }
  return nullptr;
}

void DeviceList::Clear() {
  while (head_ != nullptr) Unlink(&head_);
}

DeviceDescriptor* DeviceList::Acquire(const void* handle) {
  std::lock_guard hold(lock_);
  DeviceDescriptor** link = handle != nullptr ? FindByHandle(handle) : nullptr;
  if (link == nullptr || !(*link)->device) return nullptr;
  ++(*link)->in_use;
  return *link;
}

void DeviceList::Release(DeviceDescriptor* descriptor) {
  std::lock_guard hold(lock_);
  if (--descriptor->in_use == 0) released_.notify_all();
}

std::unique_ptr<DeviceDescriptor> DeviceList::UnlinkWhenUnused(
    const void* handle, std::unique_lock<CriticalSection>& hold) {
  DeviceDescriptor** link = handle != nullptr ? FindByHandle(handle) : nullptr;
  // Only an opened device is closed; a descriptor that is only listed stays in the list.
  if (link == nullptr || !(*link)->device) return nullptr;
  std::unique_ptr<DeviceDescriptor> descriptor = Unlink(link);
  // Unlinked, no new request finds it; those under way finish first.
  released_.wait(hold, [&] { return descriptor->in_use == 0; });
  return descriptor;
}

DeviceDescriptor** DeviceList::FindByName(const std::string& name) {
  for (DeviceDescriptor** link = &head_; *link != nullptr; link = &(*link)->next) {
    if (ssc::EqualsNoCase((*link)->name, name)) return link;
  }
  return nullptr;
}

DeviceDescriptor** DeviceList::FindByParameter(const std::string& key, const std::string& value) {
  for (DeviceDescriptor** link = &head_; *link != nullptr; link = &(*link)->next) {
    const std::string* found = (*link)->Value(key);
    if (found != nullptr && ssc::EqualsNoCase(*found, value)) return link;
  }
  return nullptr;
}

bool DeviceList::Reserve(const std::string& name, const std::string& file,
                         const std::string& resolved) {
  if (IsNameReserved(name) || (!file.empty() && IsFileReserved(file))) return false;
  reserved_.push_back({name, file, resolved});
  return true;
}

void DeviceList::EndReservation(const std::string& name) {
  std::erase_if(reserved_, [&](const Reservation& r) { return ssc::EqualsNoCase(r.name, name); });
}

bool DeviceList::IsNameReserved(const std::string& name) const {
  return std::any_of(reserved_.begin(), reserved_.end(),
                     [&](const Reservation& r) { return ssc::EqualsNoCase(r.name, name); });
}

bool DeviceList::IsFileReserved(const std::string& file) const {
  return std::any_of(reserved_.begin(), reserved_.end(), [&](const Reservation& r) {
    return !r.file.empty() && ssc::EqualsNoCase(r.file, file);
  });
}

std::vector<std::string> DeviceList::ReservedFiles() const {
  std::vector<std::string> files;
  for (const Reservation& r : reserved_) {
    if (!r.resolved.empty()) files.push_back(r.resolved);
  }
  return files;
}

DeviceList& Devices() {
  // Never destroyed: a device still open when the process ends (its close refused at the
  // service's stop, which leaves the plug-in loaded) runs on until the process is gone; torn
  // down by the exit-time destructors, it would stop its threads and log through objects
  // already destroyed.
  static DeviceList* const list = new DeviceList;
  return *list;
}

namespace {

// Whether `target` is a journal file inside the folder `used`: a journal storage that is a
// folder holds the device's journal files, which the device makes there as it runs.
bool IsJournalFileIn(const std::string& target, const std::string& used) {
  os::FileInfo info;
  if (os::QueryFileInfo(used, &info) != os::kErrorSuccess || !info.directory) return false;
  if (!IsWithin(target, used)) return false;
  const std::string_view extension = kJournalFileExtension;
  return target.size() > extension.size() &&
         ssc::EqualsNoCase(std::string_view(target).substr(target.size() - extension.size()),
                           extension);
}

// The files the service's devices are made over, as the service names them.
std::vector<std::string> ServiceDeviceFiles() {
  ssc::ServiceCallback callback = CHADevice::service_callback();
  std::vector<std::string> files;
  if (callback == nullptr) return files;
  std::string bytes(4096, '\0');
  uint32_t returned = 0;
  uint32_t result = callback(CHADevice::service_context(), ssc::LV_GET_DEVICE_FILES, nullptr, 0,
                             bytes.data(), static_cast<uint32_t>(bytes.size()), &returned);
  if (result == ssc::kCallbackOutputTooSmall && returned > bytes.size()) {
    bytes.assign(returned, '\0');
    result = callback(CHADevice::service_context(), ssc::LV_GET_DEVICE_FILES, nullptr, 0,
                      bytes.data(), static_cast<uint32_t>(bytes.size()), &returned);
  }
  if (result != 0) return files;
  bytes.resize(std::min<size_t>(returned, bytes.size()));
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = std::min(bytes.find('\0', at), bytes.size());
    if (end > at) files.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return files;
}

}  // namespace

bool IsOpenImage(const std::string& host_path) {
  const std::string target = RealLocationOf(host_path);
  // The files of this plug-in's devices and those of every device of the service (an image
  // device's, a snapshot's that it serves).
  std::vector<std::string> files = ServiceDeviceFiles();
  {
    DeviceList& list = Devices();
    std::lock_guard hold(list.lock());
    for (const DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) {
      if (!d->device) continue;
      for (std::string& file : d->device->UsedFiles()) files.push_back(std::move(file));
    }
    // A device being created opens its file before it is listed as open.
    for (std::string& file : list.ReservedFiles()) files.push_back(std::move(file));
  }
  for (const std::string& file : files) {
    const os::HostPath host = os::ToHostPath(file);
    const std::string used = host ? RealLocationOf(host.path) : std::string();
    // The file itself in any spelling, a folder that holds it (a journal folder included), its
    // snapshots, or a journal file inside a journal folder.
    if (!used.empty() && (NamesOwnedFile(target, used) || IsJournalFileIn(target, used))) {
      return true;
    }
  }
  return false;
}

ssc::Status List_EnumerateDevices(void* out, uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  DeviceList& list = Devices();
  std::lock_guard hold(list.lock());
  std::vector<ssc::DeviceListing> listings;
  for (const DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) {
    listings.push_back({d->name, d->pairs});
  }
  return WriteChecked(out, length, [&](void* buffer, uint32_t* size) {
    return ssc::WriteDeviceList(listings, buffer, size);
  });
}

ssc::Status List_GetDeviceInfo(const void* handle, void* out, uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  DeviceList& list = Devices();
  std::lock_guard hold(list.lock());
  DeviceDescriptor** link = handle != nullptr ? list.FindByHandle(handle) : nullptr;
  if (link == nullptr) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "List_GetDeviceInfo",
            "Device not found (0x" LV_POINTER ")!\n", PointerValue(handle));
    *length = 0;
    return ssc::kStatusInvalidParameter;
  }
  const ssc::DeviceListing listing{(*link)->name, (*link)->pairs};
  return WriteChecked(out, length, [&](void* buffer, uint32_t* size) {
    return ssc::WriteDeviceEntry(listing, buffer, size);
  });
}

}  // namespace duplane
