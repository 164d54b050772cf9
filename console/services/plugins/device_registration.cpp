#include "console/services/plugins/device_registration.h"

#include "foundation/values/text_compare.h"

SharedPtr<DeviceInfo> DeviceInfoRegistrator::FindDeviceInfo(const std::string& typeName) const {
  for (const SharedPtr<DeviceInfo>& info : infos_) {
    if (EqualsIgnoringCase(info->GetTypeName(), typeName)) return info;
  }
  return {};
}
