#pragma once

#include <string>
#include <vector>

#include "console/model/device_info.h"
#include "console/plugins/views/device_view.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/text_compare.h"

// How a plug-in declares its device types: one call per type with what its description says.
// The console makes the records with its own code, so they outlive a plug-in module.
class IDeviceInfoRegistrator {
 public:
  virtual ~IDeviceInfoRegistrator() = default;
  // Appends a type and returns its index (the count before).
  virtual int RegisterDevice(const std::string& symName, int group, const std::string& deviceType,
                             const std::string& moduleId, const DeviceTypeIcons& icons,
                             const std::string& typeCaption, bool isPhysical) = 0;
};

// Collects the device types a plug-in declares, in declaration order. Header-only: the plug-ins
// that ask another plug-in for its types use it too.
class DeviceInfoRegistrator : public IDeviceInfoRegistrator {
 public:
  int RegisterDevice(const std::string& symName, int group, const std::string& deviceType,
                     const std::string& moduleId, const DeviceTypeIcons& icons,
                     const std::string& typeCaption, bool isPhysical) override {
    const int index = static_cast<int>(infos_.size());
    infos_.push_back(SharedPtr<DeviceInfo>(
        new DeviceInfo(symName, group, deviceType, moduleId, icons, typeCaption, isPhysical)));
    return index;
  }
  const std::vector<SharedPtr<DeviceInfo>>& GetDeviceInfos() const { return infos_; }
  // The collected type whose type name equals `typeName` ignoring case; empty when none.
  SharedPtr<DeviceInfo> FindDeviceInfo(const std::string& typeName) const {
    for (const SharedPtr<DeviceInfo>& info : infos_) {
      if (EqualsIgnoringCase(info->GetTypeName(), typeName)) return info;
    }
    return {};
  }
  SharedPtr<DeviceInfo> FindByDeviceType(const std::string& typeName) const {
    return FindDeviceInfo(typeName);
  }

 private:
  std::vector<SharedPtr<DeviceInfo>> infos_;
};
