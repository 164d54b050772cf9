#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"

class DeviceViewSpecification;

// One device type that a plug-in declares, by its symbolic name; the device types registry
// stores the module id of the plug-in that brought it. Registrable when it has a name.
//
// The records that plug-in modules make outlive their modules in the registry, so they have no
// virtual functions: whoever lets go of the last share destroys them with its own code.
class DeviceInfo final {
 public:
  explicit DeviceInfo(std::string symbolicName) : symbolicName_(std::move(symbolicName)) {}

  const std::string& GetSymbolicName() const { return symbolicName_; }
  bool IsRegistrable() const { return !symbolicName_.empty(); }
  unsigned GetModuleId() const { return moduleId_; }
  void SetModuleId(unsigned moduleId) { moduleId_ = moduleId; }
  void AddViewSpecification(const SharedPtr<DeviceViewSpecification>& view) { views_.push_back(view); }
  const std::vector<SharedPtr<DeviceViewSpecification>>& GetViewSpecifications() const { return views_; }

 private:
  std::string symbolicName_;
  unsigned moduleId_ = 0;
  std::vector<SharedPtr<DeviceViewSpecification>> views_;
};

// A property view of one device type, named by the type's symbolic name (no virtual functions,
// as DeviceInfo).
class DeviceViewSpecification final {
 public:
  explicit DeviceViewSpecification(std::string deviceName) : deviceName_(std::move(deviceName)) {}
  const std::string& GetDeviceName() const { return deviceName_; }

 private:
  std::string deviceName_;
};

// Collects the device types a plug-in declares, in declaration order.
class DeviceInfoRegistrator {
 public:
  void Add(const SharedPtr<DeviceInfo>& info) { infos_.push_back(info); }
  const std::vector<SharedPtr<DeviceInfo>>& GetDeviceInfos() const { return infos_; }
  // The collected type whose symbolic name equals `name` ignoring case; empty when none.
  SharedPtr<DeviceInfo> FindDeviceInfo(const std::string& name) const;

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

// The device types the console knows, each with the module id of its plug-in. Any thread.
class DeviceTypesRegistry {
 public:
  // Stores `info` with `moduleId` (set in the record).
  void RegisterDeviceType(const SharedPtr<DeviceInfo>& info, unsigned moduleId);
  // The registered type of that symbolic name ignoring case; empty when none.
  SharedPtr<DeviceInfo> Find(const std::string& name) const;
  std::vector<SharedPtr<DeviceInfo>> GetAll() const;
  void Clear();

 private:
  mutable CriticalSection lock_;
  std::vector<SharedPtr<DeviceInfo>> types_;  // guarded by lock_
};

// The console's registry, created on first use.
DeviceTypesRegistry& GetDeviceTypesRegistry();
