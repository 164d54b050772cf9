#pragma once

#include "foundation/memory/shared_ptr.h"

class Connection;
class SnapinItem;
class Target;

// The registry of the tree's item kinds, which makes the items the controller hands to the
// tree. For now it makes the one kind the controller needs: a server's target. Any thread; the
// items it makes belong to the UI thread.
class SnapinsStorage {
 public:
  SnapinsStorage() = default;
  SnapinsStorage(const SnapinsStorage&) = delete;
  SnapinsStorage& operator=(const SnapinsStorage&) = delete;

  // The tree item (kind 2600) of `target` of the server of `connection`; `target` may be empty
  // (a target that was not found), the item then stands for none.
  SharedPtr<SnapinItem> CreateTargetItem(const SharedPtr<Connection>& connection,
                                         const SharedPtr<Target>& target) const;
};

// The one registry of the process.
SnapinsStorage& GetSnapinsStorage();
