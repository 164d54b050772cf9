/*
 * Makes the tree's items and keeps the column lists of their kinds. The constructor turns the
 * field table into shared lists looked up by kind, and GetFields hands out copies of them. Each
 * Create method builds an item from the model objects it is given and passes it through Localized,
 * so that it leaves with its texts loaded. One instance serves the process: GetSnapinsStorage
 * makes it on first use and ReleaseSnapinsStorage drops it, both under the same lock. The Create
 * methods themselves take no lock and touch no member.
 */
#include "console/controller/snapins_storage.h"

#include <memory>
#include <mutex>

#include "console/model/cluster.h"
#include "console/tree/snapin_archives.h"
#include "console/tree/snapin_backups.h"
#include "console/tree/snapin_cluster_device.h"
#include "console/tree/snapin_clusters.h"
#include "console/tree/snapin_connections.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_devices_folder.h"
#include "console/tree/snapin_field_table.h"
#include "console/tree/snapin_host.h"
#include "console/tree/snapin_hypervisors.h"
#include "console/tree/snapin_machines.h"
#include "console/tree/snapin_storage_pools.h"
#include "console/tree/snapin_target.h"
#include "console/tree/snapin_target_folders.h"

namespace {

// Every item is translated before anybody reads its texts.
SharedPtr<SnapinItem> Localized(SnapinItem* item) {
  // Ownership is taken before Localize runs, so the item is freed even when Localize throws.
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
    // The kinds of one table entry share one list object: an entry with two kinds gives two keys
    // to the same list. A kind that comes up again in a later entry takes that later list.
    for (unsigned kind : list.kinds) lists_[kind] = fields;
  }
}

// Gives the registry's own list, not a copy, and a new empty one for an unknown kind. It never
// returns an empty pointer, which GetFields relies on when it dereferences the result. The lookup
// uses find because operator[] would add the missing kind.
SharedPtr<SnapinItemFields> SnapinsStorage::GetFieldsOfKind(unsigned kind) const {
  const auto found = lists_.find(kind);
  return found != lists_.end() ? found->second : SharedPtr<SnapinItemFields>(new SnapinItemFields());
}

// Copies the list so that a caller can add, drop or reorder columns without changing the list that
// several kinds share. The copy holds pointers to the same field objects, so a change to a field
// itself is seen through the registry too.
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

// The shorter form passes an empty cluster pointer, so both forms build the item in one place.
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

SharedPtr<SnapinItem> SnapinsStorage::CreateArchivesItem() const { return Localized(new SnapinArchives()); }

SharedPtr<SnapinItem> SnapinsStorage::CreateArchiveItem(const SharedPtr<Archive>& archive,
                                                        const SharedPtr<StoragePoolInfo>& pool,
                                                        const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinArchive(archive, pool, server));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateStoragePoolsItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinStoragePools(server));
}

// The pool's server is given by its id, whereas the archive, machine and job items take the
// BackupServer itself. `parentKind` becomes part of the item, so rows of one pool under two
// different parents are not equal.
SharedPtr<SnapinItem> SnapinsStorage::CreateStoragePoolItem(const SharedPtr<StoragePoolInfo>& pool, const HostID& host,
                                                            int parentKind) const {
  return Localized(new SnapinStoragePool(pool, host, parentKind));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateMachineItem(const SharedPtr<BackupServer>& server,
                                                        const SharedPtr<VirtualHostInfo>& machine) const {
  return Localized(new SnapinMachine(server, machine));
}

SharedPtr<SnapinItem> SnapinsStorage::CreatePhysicalMachinesItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinPhysicalMachines(server));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateXENServersItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinXENServers(server));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateHyperVServerGroupItem() const {
  return Localized(new SnapinHyperVServerGroup());
}

SharedPtr<SnapinItem> SnapinsStorage::CreateESXServersGroupItem() const { return Localized(new SnapinESXServersGroup()); }

SharedPtr<SnapinItem> SnapinsStorage::CreateHyperVServersItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinHyperVServers(server));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateESXServersItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinESXServers(server));
}

// The parent's kind is passed on as for a host or a pool, so the item knows which list it stands
// in.
SharedPtr<SnapinItem> SnapinsStorage::CreateHypervisorItem(const SharedPtr<BackupServer>& server,
                                                           const SharedPtr<Hypervisor>& hypervisor,
                                                           int parentKind) const {
  return Localized(new SnapinHypervisor(server, hypervisor, parentKind));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateESXServerItem(const SharedPtr<BackupServer>& server,
                                                          const SharedPtr<ESXServer>& esx, int parentKind) const {
  return Localized(new SnapinESXServer(server, esx, parentKind));
}

SharedPtr<SnapinItem> SnapinsStorage::CreateBackupServersItem() const { return Localized(new SnapinBackupServers()); }

SharedPtr<SnapinItem> SnapinsStorage::CreateBackupServerItem(const SharedPtr<BackupServer>& server) const {
  return Localized(new SnapinBackupServer(server));
}

// `hostText` goes into the job's unique key, between the server's address and the job id.
SharedPtr<SnapinItem> SnapinsStorage::CreateJobItem(const SharedPtr<JobInfo>& job, const SharedPtr<BackupServer>& server,
                                                    const std::string& hostText) const {
  return Localized(new SnapinJob(job, server, hostText));
}

namespace {

// The registry's making is guarded, as the function-local one it replaced was: items are made
// on the refresh workers too.
std::mutex snapinsStorageLock;
// Empty before the first GetSnapinsStorage and again after ReleaseSnapinsStorage.
std::unique_ptr<SnapinsStorage> snapinsStorage;

}  // namespace

// The lock covers only the making; the returned reference is used without it. No thread may
// therefore still hold that reference when ReleaseSnapinsStorage runs.
SnapinsStorage& GetSnapinsStorage() {
  std::lock_guard<std::mutex> hold(snapinsStorageLock);
  // The constructor runs with the lock held, and std::mutex is not recursive, so nothing called
  // from it may ask for the registry again.
  if (snapinsStorage == nullptr) snapinsStorage = std::make_unique<SnapinsStorage>();
  return *snapinsStorage;
}

// Does nothing when no registry exists. A later GetSnapinsStorage makes a new one and reads the
// field table again; lists handed out before stay valid, because they share the ownership of their
// fields.
void ReleaseSnapinsStorage() {
  std::lock_guard<std::mutex> hold(snapinsStorageLock);
  snapinsStorage.reset();
}
