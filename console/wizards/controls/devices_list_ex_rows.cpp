#include "console/wizards/controls/devices_list_ex_rows.h"

#include "console/model/device.h"
#include "console/services/branding/size_units.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr int kRowMegabytes = 2;
constexpr int kRowGigabytes = 3;
constexpr uint64_t kBytesPerRowMegabyte = 1024ull * 1024ull;

bool IsFree(const Device& device) {
  return device.GetState() == 0 && device.GetTargetName().empty() && device.GetParent().empty();
}

DevicesListExRow MakeRow(const SharedPtr<Device>& device) {
  DevicesListExRow row;
  row.device = device;
  if (EqualsIgnoringCase(device->GetModuleIdText(), "RamDrive")) {
    const uint64_t megabytes = StrToUInt64(device->GetParameter("size"));
    row.sizeText = megabytes < 1024 ? FormatSizeDecimal(megabytes, kRowMegabytes, kRowMegabytes, true)
                                    : FormatSizeDecimal(megabytes, kRowGigabytes, kRowMegabytes, true);
    row.sizeBytes = std::to_string(megabytes * kBytesPerRowMegabyte);
  } else {
    const uint64_t bytes = DeviceImageBytes(*device);
    row.sizeText = FormatSizeDecimal(bytes, kRowGigabytes, 0, true);
    row.sizeBytes = std::to_string(bytes);
  }
  return row;
}

}  // namespace

uint64_t DeviceImageBytes(const Device& device) {
  // A plug-in that gives no byte count in two halves (the image-file plug-in) gives "size" in MB.
  const std::string high = device.GetParameter("ImageSizeHigh");
  const std::string low = device.GetParameter("ImageSizeLow");
  return !high.empty() && !low.empty() ? ParseUInt64Pair(low, high)
                                       : StrToUInt64(device.GetParameter("size")) * kBytesPerRowMegabyte;
}

DeviceKindMatch KindsOf(const std::map<std::string, std::string>& filters) {
  return [&filters](const std::string& moduleId) { return filters.find(moduleId) != filters.end(); };
}

std::vector<DevicesListExRow> ListFreeDevices(const std::vector<SharedPtr<Device>>& devices,
                                              const DeviceKindMatch& matches) {
  std::vector<DevicesListExRow> rows;
  for (const SharedPtr<Device>& device : devices) {
    if (device.Get() == nullptr || !IsFree(*device)) continue;
    if (!matches(device->GetModuleIdText())) continue;
    rows.push_back(MakeRow(device));
  }
  return rows;
}

std::string DevicesListExRowText(const DevicesListExRow& row) {
  return row.device->GetDeviceName() + ": " + row.sizeText;
}
