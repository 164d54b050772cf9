#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/model/network_interface.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "foundation/values/wwt_ip_address.h"

// What a virtual storage appliance reports of its own storage: disks with their volumes, and
// its network interfaces. Read from the appliance's replies, never written back (Save does
// nothing). Plain values owned by the appliance's model; no lock.

// The fields that disks and volumes share; "logicalname" is the key by which they are found.
class VSAStorageDescriptor : public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return false; }
  // "description", "physid" (a number, 0 when missing), "businfo", "logicalname", "size".
  bool Load(const xml::XmlElement& element) override;
  ~VSAStorageDescriptor() override = default;
  // "businfo" and "logicalname" are both given.
  virtual bool IsValid() const { return !businfo_.empty() && !logicalname_.empty(); }

  const std::string& GetDescription() const { return description_; }
  int32_t GetPhysId() const { return physid_; }
  const std::string& GetBusInfo() const { return businfo_; }
  const std::string& GetLogicalName() const { return logicalname_; }
  uint64_t GetSize() const { return size_; }

 protected:
  void SetSize(uint64_t size) { size_ = size; }

 private:
  std::string description_;
  int32_t physid_ = 0;
  std::string businfo_;
  std::string logicalname_;
  uint64_t size_ = 0;
};

// One volume of an appliance disk, with its file system and its mount state ("mounted",
// "unmounted" or what the appliance sent).
class VSAStorageDiskVolume : public VSAStorageDescriptor {
 public:
  static constexpr const char* kMounted = "mounted";
  static constexpr const char* kUnmounted = "unmounted";

  // The shared fields; then, for a valid descriptor, "filesystem" ("unknown" when empty) and
  // "state" ("unmounted" when empty).
  bool Load(const xml::XmlElement& element) override;
  // Also needs a file system and a state.
  bool IsValid() const override;
  // The size from the element's "size" child.
  virtual void LoadSize(const xml::XmlElement& element);

  const std::string& GetFileSystem() const { return filesystem_; }
  const std::string& GetState() const { return state_; }
  // The volume carries a file system (its text is not empty).
  bool HasFileSystem() const { return !filesystem_.empty(); }
  // Its state reads "mounted", in any letter case.
  bool IsMounted() const;
  void SetState(std::string state) { state_ = std::move(state); }

 private:
  std::string filesystem_;
  std::string state_;
};

// One appliance disk with its volumes.
class VSAStorageDisk : public VSAStorageDescriptor {
 public:
  using Volumes = std::vector<SharedPtr<VSAStorageDiskVolume>>;

  // The shared fields; for a valid descriptor the volumes are replaced by the valid ones of its
  // "volume" children (otherwise they stay as they were).
  bool Load(const xml::XmlElement& element) override;
  // Marks "mounted", with its size, every volume whose logical name one of the element's
  // "volume" children names; the others keep their state.
  virtual void UpdateMounts(const xml::XmlElement& diskElement);

  const Volumes& GetVolumes() const { return volumes_; }
  bool HasNoVolumes() const { return volumes_.empty(); }
  // The volume of that logical name (exact comparison); empty when none.
  SharedPtr<VSAStorageDiskVolume> FindVolume(const std::string& logicalName) const;
  // Every volume becomes "unmounted".
  void ResetMounts();

 private:
  Volumes volumes_;
};

// One network interface of an appliance.
class VSANetworkInterface : public NetworkInterface, public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return false; }
  // Reads an "interface" element: "ipaddr", "netmask", "network", "gateway", "bootproto"
  // ("dhcp" ignoring case), "device", "type", "hwaddr". Nothing for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // It has an address.
  bool IsValid() const { return !GetAddress().IsEmpty(); }

  bool IsDhcp() const { return dhcp_; }
  const std::string& GetDevice() const { return device_; }
  const std::string& GetType() const { return type_; }
  const std::string& GetHwAddr() const { return hwaddr_; }
  const WWTIPAddress& GetNetmask() const { return netmask_; }
  const WWTIPAddress& GetNetwork() const { return network_; }
  const WWTIPAddress& GetGateway() const { return gateway_; }

 private:
  bool dhcp_ = false;
  std::string device_;
  std::string type_;
  std::string hwaddr_;
  WWTIPAddress netmask_;
  WWTIPAddress network_;
  WWTIPAddress gateway_;
};
