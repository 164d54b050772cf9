/*
 * Copies the properties of an automation device into a plain ServerDevice, so that later checks
 * such as Usable() need no further call to the server.
 */
#include "cim_provider/core/server_device.h"

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/device_type.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/text_functions.h"

namespace cimple {

std::optional<ServerDevice> ReadServerDevice(IDevice* device) {
  const std::string typeText = TextOf(device, &IDevice::get_DeviceType);
  if (!Resource::IsDeviceTypeSupported(typeText)) return std::nullopt;
  LUMIVANE_FILE_TYPE fileType{};
  ServerDevice read{};
  // Preset, so the type is defined even if ParseDeviceType leaves it alone; fileType is only
  // needed for that call and is dropped.
  read.type = kUnknownDeviceType;
  ParseDeviceType(typeText, &fileType, &read.type);
  read.name = TextOf(device, &IDevice::get_Name);
  read.deviceID = TextOf(device, &IDevice::get_DeviceId);
  read.size = TextToNumber(TextOf(device, &IDevice::get_Size));
  read.file = TextOf(device, &IDevice::get_File);
  read.lun = TextOf(device, &IDevice::get_DeviceLUN);
  read.poolName = DevicePropertyOf(device, "PoolName");
  // Only the exact text "yes" hides a device; an empty value leaves it visible.
  read.hidden = DevicePropertyOf(device, "ha_is_SMISHidden") == "yes";
  read.eui64 = DevicePropertyOf(device, "Eui64Id");
  read.state = DevicePropertyOf(device, "state");
  return read;
}

}  // namespace cimple
