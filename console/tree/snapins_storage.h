#pragma once

#include "foundation/memory/shared_ptr.h"

class Connection;
class Device;
class Group;
class SnapinItem;
class Target;

// The registry of the tree's item kinds: it makes the items of the servers part of the tree, each
// translated (Localize) before it is handed out. Any thread; the items it makes belong to the UI
// thread.
class SnapinsStorage {
 public:
  SnapinsStorage() = default;
  SnapinsStorage(const SnapinsStorage&) = delete;
  SnapinsStorage& operator=(const SnapinsStorage&) = delete;

  // The root of the servers (kind 1000).
  SharedPtr<SnapinItem> CreateConnectionsItem() const;
  // A server group's row (kind 3000).
  SharedPtr<SnapinItem> CreateHostGroupItem(const SharedPtr<Group>& group) const;
  // A server's row (kind 1001) listed under an item of `parentKind`.
  SharedPtr<SnapinItem> CreateHostItem(const SharedPtr<Connection>& connection, int parentKind) const;
  // A target group's row (kind 3200) of the server of `connection`.
  SharedPtr<SnapinItem> CreateTargetsGroupItem(const SharedPtr<Group>& group,
                                               const SharedPtr<Connection>& connection) const;
  // The tree item (kind 2600) of `target` of the server of `connection`; `target` may be empty
  // (a target that was not found), the item then stands for none.
  SharedPtr<SnapinItem> CreateTargetItem(const SharedPtr<Connection>& connection,
                                         const SharedPtr<Target>& target) const;
  // A device's row (kind 1900).
  SharedPtr<SnapinItem> CreateDeviceItem(const SharedPtr<Connection>& connection,
                                         const SharedPtr<Device>& device) const;
};

// The one registry of the process.
SnapinsStorage& GetSnapinsStorage();
