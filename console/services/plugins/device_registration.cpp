#include "console/services/plugins/device_registration.h"

#include "foundation/sync/critical_section_owner.h"
#include "foundation/values/text_compare.h"

namespace {

SharedPtr<DeviceInfo> FindByName(const std::vector<SharedPtr<DeviceInfo>>& infos,
                                 const std::string& name) {
  for (const SharedPtr<DeviceInfo>& info : infos) {
    if (EqualsIgnoringCase(info->GetSymbolicName(), name)) return info;
  }
  return {};
}

}  // namespace

SharedPtr<DeviceInfo> DeviceInfoRegistrator::FindDeviceInfo(const std::string& name) const {
  return FindByName(infos_, name);
}

void DeviceTypesRegistry::RegisterDeviceType(const SharedPtr<DeviceInfo>& info, unsigned moduleId) {
  if (info.Get() == nullptr) return;
  info->SetModuleId(moduleId);
  CCriticalSectionOwner guard(&lock_);
  types_.push_back(info);
}

SharedPtr<DeviceInfo> DeviceTypesRegistry::Find(const std::string& name) const {
  CCriticalSectionOwner guard(&lock_);
  return FindByName(types_, name);
}

std::vector<SharedPtr<DeviceInfo>> DeviceTypesRegistry::GetAll() const {
  CCriticalSectionOwner guard(&lock_);
  return types_;
}

void DeviceTypesRegistry::Clear() {
  CCriticalSectionOwner guard(&lock_);
  types_.clear();
}

DeviceTypesRegistry& GetDeviceTypesRegistry() {
  static DeviceTypesRegistry registry;
  return registry;
}
