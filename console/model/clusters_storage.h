#pragma once

#include <string>
#include <vector>

#include "console/model/cluster.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// The console's clusters, in the order added, with names unique (compared with case). Written
// into the configuration file's "clusters" section and read back from it (after the
// connections, whose servers the nodes name); the controller and the wizards update it at run
// time. No lock: used on the user-interface thread.
class ClustersStorage : public ISerializable {
 public:
  using Clusters = std::vector<SharedPtr<Cluster>>;

  ClustersStorage() : clusters_(new Clusters()) {}
  ~ClustersStorage() override = default;
  ClustersStorage(const ClustersStorage&) = delete;
  ClustersStorage& operator=(const ClustersStorage&) = delete;

  // The list itself (shared).
  SharedPtr<Clusters> GetClusters() const { return clusters_; }
  // False when a cluster of that name is held already.
  bool AddCluster(const SharedPtr<Cluster>& cluster);
  // Removes the cluster of that name.
  void RemoveCluster(const SharedPtr<Cluster>& cluster);
  bool ContainsCluster(const SharedPtr<Cluster>& cluster) const;
  bool IsClusterNameUsed(const std::string& name) const;
  SharedPtr<Cluster> FindClusterByGUID(const std::string& guid) const;
  SharedPtr<Cluster> FindClusterByConnection(const SharedPtr<Connection>& connection) const;
  // Through the connection store's connection of `host`.
  SharedPtr<Cluster> FindClusterByHost(const HostID& host) const;

  // Every cluster saves itself into `element` (the "clusters" section).
  bool Save(const xml::XmlElement& element) const override;
  // Adds a cluster for each "cluster" child of `element` (a repeated name is dropped).
  bool Load(const xml::XmlElement& element) override;

 private:
  SharedPtr<Clusters> clusters_;
};

// The one store, made on first use; ReleaseClustersStorage deletes it at exit.
ClustersStorage& GetClustersStorage();
void ReleaseClustersStorage();
