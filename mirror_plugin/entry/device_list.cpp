#include "mirror_plugin/entry/device_list.h"

#include <mutex>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/windows_path.h"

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

DeviceList& Devices() {
  static DeviceList list;
  return list;
}

bool IsOpenImage(const std::string& host_path) {
  DeviceList& list = Devices();
  std::lock_guard hold(list.lock());
  for (const DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) {
    if (!d->device) continue;
    const os::HostPath image = os::ToHostPath(d->device->image_path());
    if (!image) continue;
    if (image.path == host_path ||
        (image.path.size() > host_path.size() && image.path.compare(0, host_path.size(), host_path) == 0 &&
         image.path[host_path.size()] == '/')) {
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
