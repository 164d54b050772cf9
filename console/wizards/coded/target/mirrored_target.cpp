#include "console/wizards/coded/target/mirrored_target.h"

#include <string>

#include "console/model/device.h"
#include "console/model/target.h"
#include "foundation/values/text_compare.h"

namespace {

// The module of the device's type; the server's own type text when the console knows no such
// type.
std::string ModuleOf(const Device& device) {
  return device.HasDeviceType() ? device.GetModuleIdText() : device.GetDeviceType();
}

}  // namespace

bool HoldsMirroredDevice(const Target& target) {
  const SharedPtr<Target::Devices> devices = target.GetDevices();
  if (devices.Get() == nullptr) return false;
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() == nullptr) continue;
    const std::string module = ModuleOf(*device);
    if (EqualsIgnoringCase(module, "Duplane") || EqualsIgnoringCase(module, "DuplaneHV")) return true;
  }
  return false;
}
