#pragma once

#include <string>
#include <vector>

#include "console/model/device_group.h"
#include "console/model/device_info.h"
#include "foundation/memory/shared_ptr.h"

class Device;

// Whether a server admits the device plug-in module of a given id; the device factory passes
// the server's connection, whose answer follows the server's product.
class IModuleFilter {
 public:
  virtual ~IModuleFilter() = default;
  virtual bool IsModuleAdmitted(unsigned moduleId) const = 0;
};

// The device types that plug-in descriptions declare, in registration order, and the three
// fixed device groups (hard disk, optical drive, tape). Filled while plug-ins load (on the
// start-up loader thread while the UI thread waits), read afterwards; it takes no lock.
// Types are never removed.
class DeviceTypesRegistry {
 public:
  // The fixed groups: ids 0, 1 and 2.
  static constexpr int kGroupHdd = 0;
  static constexpr int kGroupOptical = 1;
  static constexpr int kGroupTape = 2;

  // Creates the registry with its groups (InitGroups).
  DeviceTypesRegistry();
  DeviceTypesRegistry(const DeviceTypesRegistry&) = delete;
  DeviceTypesRegistry& operator=(const DeviceTypesRegistry&) = delete;

  // Appends `type`, sets its module id and resolves its group from its group id; true (false
  // only for an empty reference).
  bool AddDeviceType(const SharedPtr<DeviceInfo>& type, unsigned moduleId);
  // The first type whose type name equals `typeName` ignoring case and whose module `filter`
  // admits (any module without one); empty for an empty name or when none qualifies.
  SharedPtr<DeviceInfo> FindDeviceType(const std::string& typeName,
                                       const IModuleFilter* filter = nullptr) const;
  // The type of `device` by its "DeviceType": the first matching type the filter admits;
  // without any match the first registered type (also for an empty "DeviceType"); empty when
  // matches existed and the filter refused them all, or when no type is registered.
  SharedPtr<DeviceInfo> FindTypeForDevice(const Device& device,
                                          const IModuleFilter* filter = nullptr) const;
  // The group of that id, or empty.
  SharedPtr<DeviceGroup> GetGroup(int id) const;
  // The groups that registered types belong to, each once, in the order of their first type.
  std::vector<SharedPtr<DeviceGroup>> GetDeviceGroups() const;
  // The types whose group has the id and the name of `group`, in registration order.
  std::vector<SharedPtr<DeviceInfo>> GetDeviceTypesOfGroup(const DeviceGroup& group) const;
  // The types that module `moduleId` registered, in registration order.
  std::vector<SharedPtr<DeviceInfo>> GetDeviceTypesOfModule(unsigned moduleId) const;
  const std::vector<SharedPtr<DeviceInfo>>& GetTypes() const { return types_; }
  // Replaces the groups by the three fixed ones.
  void InitGroups();

 private:
  std::vector<SharedPtr<DeviceInfo>> types_;
  std::vector<SharedPtr<DeviceGroup>> groups_;
};

// The process-wide registry, created with its groups on first use.
DeviceTypesRegistry& GetDeviceTypesRegistry();
// Destroys the registry (application exit); a later GetDeviceTypesRegistry makes a new one.
void FreeDeviceTypesRegistry();
