/*
 * Holds the clusters in one shared list and finds them by name, GUID, connection or host.
 * AddCluster refuses a name already in use, so RemoveCluster can stop at its first match and Load
 * can rely on it to drop repeats. The single store is created on demand, under a mutex that guards
 * its pointer and not the clusters inside.
 */
#include "console/model/clusters_storage.h"

#include <memory>
#include <mutex>

#include "console/model/connections_storage.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

std::mutex storageMutex;
std::unique_ptr<ClustersStorage> storage;

}  // namespace

bool ClustersStorage::AddCluster(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr || IsClusterNameUsed(cluster->GetName())) return false;
  clusters_->push_back(cluster);
  return true;
}

void ClustersStorage::RemoveCluster(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr) return;
  for (auto at = clusters_->begin(); at != clusters_->end(); ++at) {
    if ((*at)->GetName() == cluster->GetName()) {
      clusters_->erase(at);
      return;
    }
  }
}

bool ClustersStorage::ContainsCluster(const SharedPtr<Cluster>& cluster) const {
  return cluster.Get() != nullptr && IsClusterNameUsed(cluster->GetName());
}

bool ClustersStorage::IsClusterNameUsed(const std::string& name) const {
  for (const SharedPtr<Cluster>& cluster : *clusters_) {
    if (cluster->GetName() == name) return true;
  }
  return false;
}

SharedPtr<Cluster> ClustersStorage::FindClusterByGUID(const std::string& guid) const {
  // A cluster loaded from an element without a "GUID" attribute has an empty one, and an empty
  // search text must not find it.
  if (guid.empty()) return {};
  for (const SharedPtr<Cluster>& cluster : *clusters_) {
    if (cluster->GetGUID() == guid) return cluster;
  }
  return {};
}

SharedPtr<Cluster> ClustersStorage::FindClusterByConnection(
    const SharedPtr<Connection>& connection) const {
  if (connection.Get() == nullptr) return {};
  for (const SharedPtr<Cluster>& cluster : *clusters_) {
    if (cluster->ContainsNode(connection)) return cluster;
  }
  return {};
}

SharedPtr<Cluster> ClustersStorage::FindClusterByHost(const HostID& host) const {
  // A host the connection store does not know gives an empty connection, and so an empty result.
  return FindClusterByConnection(GetConnectionsStorage().FindConnection(host));
}

bool ClustersStorage::Save(const xml::XmlElement& element) const {
  if (!element.IsValid()) return true;
  for (const SharedPtr<Cluster>& cluster : *clusters_) cluster->Save(element);
  return true;
}

ClustersStorage& GetClustersStorage() {
  std::lock_guard<std::mutex> lock(storageMutex);
  if (!storage) storage = std::make_unique<ClustersStorage>();
  return *storage;
}

void ReleaseClustersStorage() {
  // Declared before the lock, so it is destroyed after it: the store and its clusters are deleted
  // with the mutex already released. References obtained earlier from GetClustersStorage end here.
  std::unique_ptr<ClustersStorage> gone;
  std::lock_guard<std::mutex> lock(storageMutex);
  gone = std::move(storage);
}

bool ClustersStorage::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlNodeList list = element.GetChildren(Cluster::kElementName);
  for (int i = 0; i < list.GetCount(); ++i) {
    const xml::XmlElement child = list.GetItem(i);
    if (!child.IsValid()) continue;
    // The empty name is a placeholder until Load reads the real one; AddCluster must come after
    // that, since it checks the name. The list is not emptied first, so a cluster already held
    // wins over one of the same name in the element.
    SharedPtr<Cluster> cluster(new Cluster(""));
    cluster->Load(child);
    AddCluster(cluster);
  }
  return true;
}
