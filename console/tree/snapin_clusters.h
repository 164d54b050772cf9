#pragma once

// The clusters branch of the tree: the folder of the console's clusters, one row per cluster and,
// below it, the folder of its servers (the servers' own items, made for the cluster) and the
// folder of its clustered storages. The rows read the clusters store and the cluster at every
// call; an item whose cluster left the store no longer exists. Their commands call the front
// controller; each handles every command it is given. UI thread.

#include "console/tree/snapin_look_item.h"

// What the items of the branch share besides their fixed look (a caption of a message key, or
// the cluster's name): the refresh of every server, and the existence and identity of their
// cluster.
class SnapinClusterBranch : public SnapinLookItem {
 public:
  static constexpr unsigned kAddHostCommand = 33972;
  static constexpr unsigned kAddClusteredStorageCommand = 33976;

  SnapinClusterBranch(const Look& look, const SharedPtr<Cluster>& cluster);
  // The caption key's translation, or the cluster's name.
  void Localize(int) override;
  // Of the same kind, for a cluster of the same name (with case).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // While the store keeps a cluster of the item's name.
  bool IsExist() const override;
  // Refresh: every server read again and the tree rebuilt; the rest by kind. True always.
  bool OnCommand(unsigned commandId) override;

 protected:
  // A cluster of fewer than two nodes takes no clustered storage.
  void AdjustMenu(ui::Menu& popup) const override;
  // The kind's own commands.
  virtual void RunCommand(unsigned commandId) { (void)commandId; }
  void GrayClusteredStorageBelowTwoNodes(ui::Menu& popup) const;
  void AddHost();
  void AddClusteredStorage();
};

class SnapinClusters : public SnapinClusterBranch {
 public:
  static constexpr unsigned kAddClusterCommand = 33969;

  SnapinClusters();
  // One row per cluster of the store, in its order, in the tree and in lists.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // There is one folder, and it always exists.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }
  bool IsExist() const override { return true; }

 protected:
  void AdjustMenu(ui::Menu&) const override {}
  void RunCommand(unsigned commandId) override;
};

class SnapinCluster : public SnapinClusterBranch {
 public:
  static constexpr unsigned kRemoveClusterCommand = 33978;

  explicit SnapinCluster(const SharedPtr<Cluster>& cluster);
  // In the tree: the servers folder, then the storages folder.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;

 protected:
  // No server can be added while every node of the cluster is disconnected.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinClusterServers : public SnapinClusterBranch {
 public:
  explicit SnapinClusterServers(const SharedPtr<Cluster>& cluster);
  // In the tree: one server row per node, in node order, made for the cluster.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;

 protected:
  void RunCommand(unsigned commandId) override;
};

class SnapinClusterDevices : public SnapinClusterBranch {
 public:
  explicit SnapinClusterDevices(const SharedPtr<Cluster>& cluster);
  // In the tree: one row per clustered storage of the cluster.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;

 protected:
  void RunCommand(unsigned commandId) override;
};
