#include "console/model/mirrored_device.h"

#include <string>

#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/target.h"
#include "foundation/values/text_compare.h"

// The server calls its mirrored devices "Du Plane"; the plug-in description that registers the
// type names its module "Duplane", and the mirror of virtual machines "DuplaneHV".
bool IsMirroredDevice(const Device& device) {
  if (!device.HasDeviceType()) return EqualsIgnoringCase(device.GetDeviceType(), "Du Plane");
  const std::string& module = device.GetDeviceInfo()->GetModuleIdText();
  return EqualsIgnoringCase(module, "Duplane") || EqualsIgnoringCase(module, "DuplaneHV");
}

bool HoldsMirroredDevice(const Target& target) {
  const SharedPtr<Target::Devices> devices = target.GetDevices();
  if (devices.Get() == nullptr) return false;
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() != nullptr && IsMirroredDevice(*device)) return true;
  }
  return false;
}
