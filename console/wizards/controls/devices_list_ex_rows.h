#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Device;

// One row of the extended device list: a free device with its size as shown ("2 GB") and in
// bytes (decimal digits).
struct DevicesListExRow {
  SharedPtr<Device> device;
  std::string sizeText;
  std::string sizeBytes;
};

// Whether a device of that module id is one a list offers.
using DeviceKindMatch = std::function<bool(const std::string& moduleId)>;

// The kinds a filter map keys (a device module id to a wizard name), compared exactly.
DeviceKindMatch KindsOf(const std::map<std::string, std::string>& filters);

// The devices of `devices`, in order, that are free to attach and of a kind `matches` takes:
// state 0, no target, no parent. A RAM disk's
// ("RamDrive", any case) "size" is in MB, shown in MB below 1024 and in GB from there; every
// other device's size is "ImageSizeHigh" * 2^32 + "ImageSizeLow" bytes, or "size" MB when the
// device gives no halves, shown in GB. The
// texts' unit names come from the console's language, so the UI thread calls it.
std::vector<DevicesListExRow> ListFreeDevices(const std::vector<SharedPtr<Device>>& devices,
                                              const DeviceKindMatch& matches);

// The bytes of a device's image: "ImageSizeHigh" * 2^32 + "ImageSizeLow", or "size" MB when the
// device gives no halves.
uint64_t DeviceImageBytes(const Device& device);

// The list's text of a row: "<DeviceName>: <size text>".
std::string DevicesListExRowText(const DevicesListExRow& row);
