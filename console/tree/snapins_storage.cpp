#include "console/tree/snapins_storage.h"

#include "console/model/cluster.h"
#include "console/tree/snapin_cluster_device.h"
#include "console/tree/snapin_clusters.h"
#include "console/tree/snapin_connections.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_devices_folder.h"
#include "console/tree/snapin_host.h"
#include "console/tree/snapin_field_table.h"
#include "console/tree/snapin_target.h"
#include "console/tree/snapin_target_folders.h"

namespace {

// Every item is translated before anybody reads its texts.
SharedPtr<SnapinItem> Localized(SnapinItem* item) {
  SharedPtr<SnapinItem> shared(item);
  shared->Localize(0);
  return shared;
}

}  // namespace

SnapinsStorage::SnapinsStorage() {
  for (const SnapinFieldList& list : SnapinFieldTable()) {
    SharedPtr<SnapinItemFields> fields(new SnapinItemFields());
    for (const SnapinFieldRow& row : list.fields) {
      fields->push_back(SharedPtr<SnapinItemField>(
          new SnapinItemField(row.key, row.captionKey, row.type, row.width, row.alignment)));
    }
    for (unsigned kind : list.kinds) lists_[kind] = fields;
  }
}

SharedPtr<SnapinItemFields> SnapinsStorage::GetFieldsOfKind(unsigned kind) const {
  const auto found = lists_.find(kind);
  return found != lists_.end() ? found->second : SharedPtr<SnapinItemFields>(new SnapinItemFields());
}

SharedPtr<SnapinItemFields> SnapinsStorage::GetFields(int kind) const {
  return SharedPtr<SnapinItemFields>(new SnapinItemFields(*GetFieldsOfKind(static_cast<unsigned>(kind))));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateConnectionsItem() const {
  return Localized(new SnapinConnections());
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHostGroupItem(const SharedPtr<Group>& group) const {
  return Localized(new SnapinHostGroup(group));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHostItem(const SharedPtr<Connection>& connection,
                                                     int parentKind,
                                                     const SharedPtr<Cluster>& cluster) const {
  return Localized(new SnapinHost(connection, parentKind, cluster));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHostItem(const SharedPtr<Connection>& connection,
                                                     int parentKind) const {
  return CreateHostItem(connection, parentKind, {});
}

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetsGroupItem(
    const SharedPtr<Group>& group, const SharedPtr<Connection>& connection) const {
  return Localized(new SnapinTargetsGroup(group, connection));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetItem(const SharedPtr<Connection>& connection,
                                                       const SharedPtr<Target>& target) const {
  return Localized(new SnapinTarget(connection, target));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateDeviceItem(const SharedPtr<Connection>& connection,
                                                       const SharedPtr<Device>& device) const {
  return Localized(new SnapinDevice(connection, device));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateDevicesItem(const SharedPtr<Connection>& connection) const {
  return Localized(new SnapinDevices(connection));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateTargetsItem(const SharedPtr<Connection>& connection) const {
  return Localized(new SnapinTargets(connection));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateInitiatorsItem() const { return Localized(new SnapinInitiators()); }

SharedPtr<SnapinItem> SnapinsStorage::CreateClustersItem() const { return Localized(new SnapinClusters()); }

SharedPtr<SnapinItem> SnapinsStorage::CreateClusterItem(const SharedPtr<Cluster>& cluster) const {
  return Localized(new SnapinCluster(cluster));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateClusterServersItem(const SharedPtr<Cluster>& cluster) const {
  return Localized(new SnapinClusterServers(cluster));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateClusterDevicesItem(const SharedPtr<Cluster>& cluster) const {
  return Localized(new SnapinClusterDevices(cluster));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateClusterDeviceItem(const SharedPtr<Cluster>& cluster,
                                                              const SharedPtr<StorageDescriptor>& storage) const {
  return Localized(new SnapinClusterDevice(cluster, storage));
}

SnapinsStorage& GetSnapinsStorage() {
  static SnapinsStorage storage;
  return storage;
}
