#include "console/model/mirrored_device.h"

#include <string>

#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/target.h"
#include "foundation/values/text_compare.h"

bool IsMirroredDevice(const Device& device) {
  const std::string type = device.HasDeviceType() ? device.GetDeviceInfo()->GetTypeName() : device.GetDeviceType();
  return EqualsIgnoringCase(type, "Duplane") || EqualsIgnoringCase(type, "DuplaneHV");
}

bool HoldsMirroredDevice(const Target& target) {
  const SharedPtr<Target::Devices> devices = target.GetDevices();
  if (devices.Get() == nullptr) return false;
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() != nullptr && IsMirroredDevice(*device)) return true;
  }
  return false;
}
