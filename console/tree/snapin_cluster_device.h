#pragma once

// One clustered storage of a cluster: a mirrored device as it exists across the cluster's
// nodes, shown by its first node's target alias. Its menu connects the storage on the servers
// (the first node's device mounts all it holds); the storage page's extend link reaches the
// first node's device plug-in. UI thread.

#include "console/tree/snapin_clusters.h"

class SnapinClusterDevice : public SnapinClusterBranch {
 public:
  static constexpr unsigned kConnectToServersCommand = 34114;
  static constexpr unsigned kExtendCommand = 34118;
  // The plug-in's console command that extends a mirrored device.
  static constexpr const char* kExtendConsoleCommand = "cmdExtendSizeDuplane";

  SnapinClusterDevice(const SharedPtr<Cluster>& cluster, const SharedPtr<StorageDescriptor>& storage);
  // The first node's target alias; empty without nodes.
  void Localize(int) override;
  // Also the same storage: the other has a node on this one's first target.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // While the cluster is kept and still has the storage.
  bool IsExist() const override;

 protected:
  void AdjustMenu(ui::Menu&) const override {}
  void RunCommand(unsigned commandId) override;

 private:
  void Extend();
};
