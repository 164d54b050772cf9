#pragma once

#include <string>

#include "console/model/device_group.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image.h"

class DeviceViewSpecification;

// The eight icons of a device type: normal, warning, error and not attached, each small and
// large. Null pictures where the plug-in description gives no id.
struct DeviceTypeIcons {
  ui::Image small, smallWarning, smallError, smallNonAttached;
  ui::Image large, largeWarning, largeError, largeNonAttached;
};

// One device type that a plug-in description declares: its symbolic name (devices of the type
// are named by it and a number), its type name (the key by which devices find their type, their
// "DeviceType" parameter), caption, module id text, icons, group and physical flag. The device
// types registry stores the numeric id of the plug-in module that registered it and resolves
// its group; the loader attaches its property view after registration.
//
// The console makes these records with its own code (a plug-in declares its types through the
// registrator), so they outlive plug-in modules in the registry. Registration happens while
// plug-ins load; afterwards the record is only read.
class DeviceInfo final {
 public:
  // The group id a plug-in description gives when it names none; it names no group.
  static constexpr int kNoGroupId = 10;

  // Empty texts except the module id text "0", no icons, module id 0, not physical.
  DeviceInfo() = default;
  DeviceInfo(std::string symName, int groupId, std::string typeName, std::string moduleIdText,
             DeviceTypeIcons icons, std::string typeCaption, bool isPhysical)
      : groupId_(groupId), symName_(std::move(symName)), typeName_(std::move(typeName)),
        typeCaption_(std::move(typeCaption)), moduleIdText_(std::move(moduleIdText)),
        icons_(std::move(icons)), isPhysical_(isPhysical) {}

  const std::string& GetSymName() const { return symName_; }
  const std::string& GetTypeName() const { return typeName_; }
  const std::string& GetTypeCaption() const { return typeCaption_; }
  const std::string& GetModuleIdText() const { return moduleIdText_; }
  const DeviceTypeIcons& GetIcons() const { return icons_; }
  bool IsPhysical() const { return isPhysical_; }
  unsigned GetModuleId() const { return moduleId_; }
  void SetModuleId(unsigned moduleId) { moduleId_ = moduleId; }
  // The group id the description gave, and the group the registry found for it (empty when
  // the id names none).
  int GetGroupId() const { return groupId_; }
  const SharedPtr<DeviceGroup>& GetGroup() const { return group_; }
  void SetGroup(const SharedPtr<DeviceGroup>& group) { group_ = group; }
  const SharedPtr<DeviceViewSpecification>& GetViewSpecification() const { return view_; }
  void SetViewSpecification(const SharedPtr<DeviceViewSpecification>& view) { view_ = view; }

  // The same type: the type names are equal ignoring case.
  bool IsSameType(const DeviceInfo& other) const {
    return EqualsIgnoringCase(typeName_, other.typeName_);
  }
  // The loader registers a record that has a symbolic name or is physical.
  bool IsRegistrable() const { return !symName_.empty() || isPhysical_; }

 private:
  SharedPtr<DeviceViewSpecification> view_;
  SharedPtr<DeviceGroup> group_;
  int groupId_ = kNoGroupId;
  std::string symName_;
  std::string typeName_;
  std::string typeCaption_;
  std::string moduleIdText_ = "0";
  DeviceTypeIcons icons_;
  unsigned moduleId_ = 0;
  bool isPhysical_ = false;
};
