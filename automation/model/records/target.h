// An iSCSI target of a storage server as its target list reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/model/records/device.h"
#include "automation/model/records/permission.h"
#include "automation/model/servers/lv_host_id.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

namespace lumivanex {

class ILVTarget {
 public:
  virtual std::string GetTargetDevices() const = 0;
  virtual std::string GetTargetLuns() const = 0;
  virtual std::string GetLunByEui64Id(const std::string& eui64Id) const = 0;

 protected:
  ~ILVTarget() = default;
};

// One "Target" element of the target list, with the device and permission records the server
// object or the target object gives it. Shared through SharedPtr; the arrays are shared too, so
// what one holder adds or clears every holder sees. One thread uses a record.
class Target : public ILVTarget {
 public:
  // One logical-unit entry: a "TargetLun" child and the three nodes after it, by position.
  struct LUNInfo {
    std::string lun;
    std::string eui64Id;
    std::string text3;
    std::string text4;
  };
  using Devices = std::vector<SharedPtr<Device>>;
  using Permissions = std::vector<SharedPtr<Permission>>;
  using Luns = std::vector<SharedPtr<LUNInfo>>;

  Target();
  virtual ~Target() = default;

  std::string GetTargetDevices() const override { return targetDevices_; }
  std::string GetTargetLuns() const override { return targetLuns_; }
  // The LUN of the first entry whose identifier equals `eui64Id` exactly; empty when none does.
  std::string GetLunByEui64Id(const std::string& eui64Id) const override;
  // A record serves no parameters: empty texts and a count of 0.
  virtual std::string GetParameter(const std::string& key) const;
  virtual void GetParameterAt(int32_t index, std::string& name, std::string& value) const;
  virtual std::string GetParameterName(int32_t index) const;
  virtual int32_t GetParameterCount() const;
  virtual std::string GetName() const { return name_; }
  virtual void GetName(std::string& name) const { name = name_; }
  virtual std::string GetType() const { return type_; }
  virtual std::string GetEui64Id() const { return eui64Id_; }
  virtual bool IsNameEqual(const std::string& name) const;
  // Same name ignoring case; false for an empty pointer.
  virtual bool IsSameTarget(const SharedPtr<Target>& other) const;

  SharedPtr<Devices> GetDevices() const { return devices_; }
  SharedPtr<Permissions> GetPermissions() const { return permissions_; }
  const Luns& GetLuns() const { return *luns_; }
  LVHostID GetHostID() const { return host_; }
  std::string GetAlias() const { return alias_; }
  std::string GetDeviceName() const { return deviceName_; }
  std::string GetTargetId() const { return targetId_; }
  bool IsClustered() const { return clustered_; }
  void ClearDevices() { devices_->clear(); }
  void ClearPermissions() { permissions_->clear(); }
  void AddDevice(const SharedPtr<Device>& device);
  void AddPermission(const SharedPtr<Permission>& permission);
  bool HasPermission(const std::string& localName) const;
  SharedPtr<Permission> FindPermission(const std::string& localName) const;

 private:
  friend SharedPtr<Target> CreateTargetFromXml(const xml::XmlElement&, const LVHostID&);
  std::string name_;
  std::string alias_;
  std::string type_;
  std::string eui64Id_;
  bool clustered_ = false;
  SharedPtr<Devices> devices_;
  SharedPtr<Permissions> permissions_;
  SharedPtr<Luns> luns_;
  std::string deviceName_;
  std::string targetId_;
  LVHostID host_;
  std::string targetLuns_;
  std::string targetDevices_;
};

// The record of a "Target" element on `host`; empty without a "TargetName" text. A "TargetLun"
// child with at least three nodes after it makes a LUN entry of it and them.
SharedPtr<Target> CreateTargetFromXml(const xml::XmlElement& element, const LVHostID& host);

}  // namespace lumivanex
