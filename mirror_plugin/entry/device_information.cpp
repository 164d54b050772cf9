#include "mirror_plugin/entry/device_information.h"

#include <cstring>
#include <memory>
#include <string>

#include "mirror_plugin/control/device_info_pairs.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/entry/device_list.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

// Room the device information pairs are given at least.
constexpr uint32_t kInformationRoom = 4096;

// Copies `text` with its terminator to `*at` and returns where it went.
const char* PutText(char*& at, const std::string& text) {
  std::memcpy(at, text.c_str(), text.size() + 1);
  const char* placed = at;
  at += text.size() + 1;
  return placed;
}

// Ends an Acquire of the list when the hold goes.
struct ReleaseIn {
  DeviceList* list;
  void operator()(DeviceDescriptor* descriptor) const { list->Release(descriptor); }
};

}  // namespace

ssc::Status GetDeviceInfo(const void* handle, void* buffer, uint32_t* length) {
  if (length == nullptr) return ssc::kStatusInvalidParameter;
  DeviceList& list = Devices();
  // The information asks each partner for its own, up to a partner command's time-out each: the
  // device is held in use meanwhile, not the list's lock, so requests for other devices go on.
  // Its name and pairs do not change while it is open.
  DeviceDescriptor* held = list.Acquire(handle);
  if (held == nullptr) return List_GetDeviceInfo(handle, buffer, length);
  const std::unique_ptr<DeviceDescriptor, ReleaseIn> release(held, ReleaseIn{&list});
  const DeviceDescriptor& d = *held;
  // The entry, the device's pairs, then the information pairs with their own texts, and the
  // texts of the name and the device's pairs at the end.
  const uint32_t n = static_cast<uint32_t>(d.pairs.size());
  uint32_t own_texts = static_cast<uint32_t>(d.name.size() + 1);
  for (const auto& [name, value] : d.pairs) {
    own_texts += static_cast<uint32_t>(name.size() + value.size() + 2);
  }
  const uint32_t fixed = sizeof(ssc::DeviceEntry) + n * sizeof(ssc::NameValuePair);
  const uint32_t needed = fixed + kInformationRoom + 16 + own_texts;
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return ssc::kStatusBufferTooSmall;
  }
  char* base = static_cast<char*>(buffer);
  uint32_t info_length = *length - fixed - own_texts;
  char* at = base + fixed + info_length;
  auto* entry = reinterpret_cast<ssc::DeviceEntry*>(base);
  auto* slots = reinterpret_cast<ssc::NameValuePair*>(base + sizeof(ssc::DeviceEntry));
  const ssc::Status status = WriteDeviceInfoPairs(*d.device, base + fixed, &info_length);
  entry->name = PutText(at, d.name);
  entry->pairs = slots;
  for (uint32_t i = 0; i < n; ++i) {
    slots[i].name = PutText(at, d.pairs[i].first);
    slots[i].value = PutText(at, d.pairs[i].second);
  }
  *length = fixed + info_length + own_texts;
  return status;
}

}  // namespace duplane
