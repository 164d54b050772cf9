#pragma once

#include <string>

// The property view that a plug-in description declares for one device type
// ("devicePropertiesView"), named by the type name it belongs to. A device type holds it by
// reference; no virtual functions, as the records that plug-in modules make outlive their
// modules (whoever lets go of the last share destroys them with its own code).
class DeviceViewSpecification final {
 public:
  explicit DeviceViewSpecification(std::string deviceName) : deviceName_(std::move(deviceName)) {}
  const std::string& GetDeviceName() const { return deviceName_; }

 private:
  std::string deviceName_;
};
