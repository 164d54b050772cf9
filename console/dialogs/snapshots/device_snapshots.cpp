#include "console/dialogs/snapshots/device_snapshots.h"

#include <vector>

#include "console/model/snapshot.h"

bool HasSnapshotNamed(const SnapShotsTree& tree, const std::string& name) {
  // Walked with a list of its own, so a deep forest does not nest calls.
  std::vector<SharedPtr<SnapShot>> pending(tree.GetRoots().begin(), tree.GetRoots().end());
  while (!pending.empty()) {
    const SharedPtr<SnapShot> snapshot = pending.back();
    pending.pop_back();
    if (snapshot->GetName() == name) return true;
    pending.insert(pending.end(), snapshot->GetChildren().begin(), snapshot->GetChildren().end());
  }
  return false;
}
