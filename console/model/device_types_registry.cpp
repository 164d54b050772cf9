#include "console/model/device_types_registry.h"

#include <set>

#include "console/model/device.h"

namespace {

DeviceTypesRegistry* deviceTypesRegistry = nullptr;

SharedPtr<DeviceGroup> MakeGroup(int id, const char* name, const char* captionKey,
                                 const char* descriptionKey, int number, uint32_t smallIcon,
                                 uint32_t largeIcon) {
  return SharedPtr<DeviceGroup>(new DeviceGroup(id, name, captionKey, descriptionKey, number,
                                                smallIcon, largeIcon));
}

}  // namespace

DeviceTypesRegistry::DeviceTypesRegistry() { InitGroups(); }

void DeviceTypesRegistry::InitGroups() {
  groups_ = {
      MakeGroup(kGroupHdd, "HDD", "IDS_DEVGRP_HDD_CAPTION", "IDS_DEVGRP_HDD_DESCRIPTION", 1, 195,
                199),
      MakeGroup(kGroupOptical, "OPTICAL", "IDS_DEVGRP_OPTICAL_CAPTION",
                "IDS_DEVGRP_OPTICAL_DESCRIPTION", 2, 196, 200),
      MakeGroup(kGroupTape, "TAPE", "IDS_DEVGRP_TAPE_CAPTION", "IDS_DEVGRP_TAPE_DESCRIPTION", 3,
                198, 201),
  };
}

bool DeviceTypesRegistry::AddDeviceType(const SharedPtr<DeviceInfo>& type, unsigned moduleId) {
  if (type.Get() == nullptr) return false;
  type->SetModuleId(moduleId);
  type->SetGroup(GetGroup(type->GetGroupId()));
  types_.push_back(type);
  return true;
}

SharedPtr<DeviceInfo> DeviceTypesRegistry::FindDeviceType(const std::string& typeName,
                                                          const IModuleFilter* filter) const {
  if (typeName.empty()) return {};
  for (const SharedPtr<DeviceInfo>& type : types_) {
    if (!EqualsIgnoringCase(type->GetTypeName(), typeName)) continue;
    if (filter == nullptr || filter->IsModuleAdmitted(type->GetModuleId())) return type;
  }
  return {};
}

SharedPtr<DeviceInfo> DeviceTypesRegistry::FindTypeForDevice(const Device& device,
                                                             const IModuleFilter* filter) const {
  const std::string typeName = device.GetDeviceType();
  bool refused = false;
  for (const SharedPtr<DeviceInfo>& type : types_) {
    if (!EqualsIgnoringCase(type->GetTypeName(), typeName)) continue;
    if (filter == nullptr || filter->IsModuleAdmitted(type->GetModuleId())) return type;
    refused = true;
  }
  if (refused || types_.empty()) return {};
  return types_.front();
}

SharedPtr<DeviceGroup> DeviceTypesRegistry::GetGroup(int id) const {
  for (const SharedPtr<DeviceGroup>& group : groups_) {
    if (group->GetId() == id) return group;
  }
  return {};
}

std::vector<SharedPtr<DeviceGroup>> DeviceTypesRegistry::GetDeviceGroups() const {
  std::vector<SharedPtr<DeviceGroup>> groups;
  std::set<int> seen;
  for (const SharedPtr<DeviceInfo>& type : types_) {
    const SharedPtr<DeviceGroup>& group = type->GetGroup();
    if (group.Get() != nullptr && seen.insert(group->GetId()).second) groups.push_back(group);
  }
  return groups;
}

std::vector<SharedPtr<DeviceInfo>> DeviceTypesRegistry::GetDeviceTypesOfGroup(
    const DeviceGroup& group) const {
  std::vector<SharedPtr<DeviceInfo>> types;
  for (const SharedPtr<DeviceInfo>& type : types_) {
    const DeviceGroup* own = type->GetGroup().Get();
    if (own != nullptr && own->GetId() == group.GetId() && own->GetName() == group.GetName()) {
      types.push_back(type);
    }
  }
  return types;
}

std::vector<SharedPtr<DeviceInfo>> DeviceTypesRegistry::GetDeviceTypesOfModule(
    unsigned moduleId) const {
  std::vector<SharedPtr<DeviceInfo>> types;
  for (const SharedPtr<DeviceInfo>& type : types_) {
    if (type->GetModuleId() == moduleId) types.push_back(type);
  }
  return types;
}

DeviceTypesRegistry& GetDeviceTypesRegistry() {
  if (deviceTypesRegistry == nullptr) deviceTypesRegistry = new DeviceTypesRegistry();
  return *deviceTypesRegistry;
}

void FreeDeviceTypesRegistry() {
  delete deviceTypesRegistry;
  deviceTypesRegistry = nullptr;
}
