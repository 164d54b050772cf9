#include "console/model/device_id.h"

#include "foundation/values/text_compare.h"

bool DeviceID::IsSameDeviceID(const DeviceID& other) const {
  return EqualsIgnoringCase(deviceId_, other.GetDeviceId()) && host_.IsEqual(other.GetHostID());
}
