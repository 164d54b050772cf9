#pragma once

#include <string>
#include <vector>

#include "console/model/connection.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image.h"

// One copy of a clustered storage: the server's connection, the target on that server and the
// mirrored device behind it. A plain value shared through SharedPtr; no lock.
class StorageNodeDescriptor {
 public:
  StorageNodeDescriptor(SharedPtr<Connection> connection, SharedPtr<Target> target,
                        SharedPtr<Device> device)
      : connection_(std::move(connection)), target_(std::move(target)),
        device_(std::move(device)) {}
  const SharedPtr<Connection>& GetConnection() const { return connection_; }
  const SharedPtr<Target>& GetTarget() const { return target_; }
  const SharedPtr<Device>& GetDevice() const { return device_; }
  // The other describes the same copy: a server of equal HostID, a target of the same name
  // and a device of the same name. The model's lists are read again at every refresh, so the
  // objects themselves differ between two reads of one node. False for an empty other.
  bool IsSameNode(const SharedPtr<StorageNodeDescriptor>& other) const;

 private:
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  SharedPtr<Device> device_;
};

// A mirrored storage as it exists across the servers of a cluster: its nodes, the first on the
// server where it was found, then its partners in partner order. Its properties are the first
// node's. Derived on demand from the connections' targets and devices (Cluster); no lock.
class StorageDescriptor {
 public:
  using Nodes = std::vector<SharedPtr<StorageNodeDescriptor>>;

  StorageDescriptor() : nodes_(new Nodes()) {}
  virtual ~StorageDescriptor() = default;
  StorageDescriptor(const StorageDescriptor&) = delete;
  StorageDescriptor& operator=(const StorageDescriptor&) = delete;

  // Appends a node; false for an empty reference.
  bool AddNode(const SharedPtr<StorageNodeDescriptor>& node);
  unsigned GetNodeCount() const { return static_cast<unsigned>(nodes_->size()); }
  // The node at `index`; empty past the end.
  SharedPtr<StorageNodeDescriptor> GetNode(unsigned index) const;
  // The first node on a server of equal HostID; empty for none or an empty connection.
  SharedPtr<StorageNodeDescriptor> FindNodeByConnection(
      const SharedPtr<Connection>& connection) const;
  bool ContainsConnection(const SharedPtr<Connection>& connection) const;
  // A node's target is named so, ignoring case.
  bool ContainsTarget(const std::string& targetName) const;
  // The other contains the target of this one's first node; false when either has no node.
  bool IsSameStorage(const SharedPtr<StorageDescriptor>& other) const;
  // The device of the node on `host` is named exactly `deviceName`.
  bool IsNodeDevice(const HostID& host, const std::string& deviceName) const;

  // The first node's properties (zero or empty without nodes).
  uint64_t GetSize() const;
  int64_t GetCacheSizeMB() const;
  std::string GetSerialId() const;
  // The first node's target alias; its target's name when it has no alias (a mirror made
  // outside the cluster wizards), so that the storage never goes unnamed in the tree and the
  // report. Empty without nodes.
  std::string GetName() const;
  std::string GetCacheModeCaption() const;
  // The "DeviceType" of the device that the first node's device is built on ("storage"), on
  // the first node's server; empty when that device is unknown.
  std::string GetUnderlyingDeviceType() const;
  // Every node's device has "ha_synch_status" 1 (true without nodes).
  bool IsSynchronized() const;
  // The device of the first node whose device is overridden with kind 2, 3 or 4 (a warning,
  // an information or an error); empty when every node is fine.
  SharedPtr<Device> GetDeviceInTrouble() const;
  // "OK", or the state text of the device in trouble (then `icon` receives its small icon).
  std::string GetStatus(ui::Image* icon) const;

 private:
  SharedPtr<Nodes> nodes_;
};
