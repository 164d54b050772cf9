#pragma once

#include <string>
#include <vector>

#include "console/model/device_info.h"
#include "console/model/device_view.h"
#include "foundation/memory/shared_ptr.h"

// Collects the device types a plug-in declares, in declaration order.
class DeviceInfoRegistrator {
 public:
  void Add(const SharedPtr<DeviceInfo>& info) { infos_.push_back(info); }
  const std::vector<SharedPtr<DeviceInfo>>& GetDeviceInfos() const { return infos_; }
  // The collected type whose type name equals `typeName` ignoring case; empty when none.
  SharedPtr<DeviceInfo> FindDeviceInfo(const std::string& typeName) const;

 private:
  std::vector<SharedPtr<DeviceInfo>> infos_;
};

// Collects the device views a plug-in declares, in declaration order.
class DeviceViewSpecificationRegistrator {
 public:
  void Add(const SharedPtr<DeviceViewSpecification>& view) { views_.push_back(view); }
  const std::vector<SharedPtr<DeviceViewSpecification>>& GetViews() const { return views_; }

 private:
  std::vector<SharedPtr<DeviceViewSpecification>> views_;
};
