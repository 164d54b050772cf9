#pragma once

#include <string>
#include <vector>

#include "console/model/device.h"
#include "console/model/device_interfaces.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// The console's picture of one iSCSI target of a storage server: its name and alias, the texts
// by which the server lists its devices and their LUNs, the clustered flag, and three lists
// that the server's connection fills from further replies: the attached devices, the CHAP
// permissions that apply to it and the connected initiators. The lists exist for the target's
// whole life; the getters hand out further references to them.
//
// Shared through SharedPtr by the server's connection; no lock of its own.
class Target : public ITarget {
 public:
  using Devices = std::vector<SharedPtr<Device>>;
  using Permissions = std::vector<SharedPtr<Permission>>;
  using Initiators = std::vector<SharedPtr<Initiator>>;

  Target();
  ~Target() override = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // A target has no named parameters.
  std::string GetParameter(const std::string&) const override { return {}; }
  void GetParameterAt(int, std::string& name, std::string& value) const override {
    name.clear();
    value.clear();
  }
  std::string GetParameterName(int) const override { return {}; }
  int GetParameterCount() const override { return 0; }
  std::string GetTargetName() const override { return name_; }
  int GetDeviceCount() const override { return static_cast<int>(devices_->size()); }
  IDevice* GetDevice(int index) const override;
  int GetPermissionCount() const override { return static_cast<int>(permissions_->size()); }
  IPermission* GetPermission(int index) const override;
  std::string GetLunsText() const override { return lunsText_; }
  std::string GetDevicesText() const override { return devicesText_; }

  virtual const std::string& GetName() const { return name_; }
  // The name equals `name` ignoring case.
  virtual bool IsNamed(const std::string& name) const;
  // False for an empty reference; else the names are equal ignoring case.
  virtual bool IsSameTarget(const SharedPtr<Target>& other) const;

  const std::string& GetAlias() const { return alias_; }
  const std::string& GetTargetId() const { return targetId_; }
  // The device name the server reports with the target ("DeviceName").
  const std::string& GetDeviceNameText() const { return deviceName_; }
  bool IsClustered() const { return clustered_; }
  SharedPtr<Initiators> GetInitiators() const { return initiators_; }
  SharedPtr<Devices> GetDevices() const { return devices_; }
  SharedPtr<Permissions> GetPermissions() const { return permissions_; }

  void AddInitiator(const SharedPtr<Initiator>& initiator) { initiators_->push_back(initiator); }
  // Appends a non-empty device; answers the same reference (empty for an empty argument).
  SharedPtr<Device> AddDevice(const SharedPtr<Device>& device);
  void AddPermission(const SharedPtr<Permission>& permission);
  void ClearPermissions() { permissions_->clear(); }
  // A permission of the list has that name (ignoring case).
  bool HasPermission(const std::string& name) const;
  // Removes every entry that is the same device as `device` (device names ignoring case).
  void RemoveDevice(const IDevice* device);
  // Every entry that is the same device as `fresh` takes over its parameters and recomputes
  // its state; the entry objects stay in the list.
  void RefreshDevice(const SharedPtr<Device>& fresh);
  // Empties the initiators, then appends one per "InitiatorName" child of the reply's
  // `response` element, in document order (an empty text gives an empty name). A reply that
  // does not parse, or has no `response`, leaves the list empty.
  void LoadInitiators(const std::string& replyText);

  // The factory's setters.
  void SetFields(std::string name, std::string alias, bool clustered, std::string deviceName,
                 std::string targetId, std::string lunsText, std::string devicesText);

 private:
  std::string name_;
  std::string alias_;
  std::string lunsText_;
  std::string devicesText_;
  bool clustered_ = false;
  SharedPtr<Initiators> initiators_;
  SharedPtr<Devices> devices_;
  SharedPtr<Permissions> permissions_;
  std::string deviceName_;
  std::string targetId_;
};

// Builds a target from one "Target" element of a server's target list: "TargetName" (empty
// result when it is empty or missing), "TargetAlias", "clustered" (a boolean, false when
// missing), "DeviceName", "TargetId", "TargetLuns", "TargetDevices". Any input is safe.
SharedPtr<Target> CreateTargetFromXml(const xml::XmlElement& element);
