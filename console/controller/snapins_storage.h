#pragma once

#include <map>
#include <string>

#include "console/controller/snapin_item_field.h"
#include "foundation/memory/shared_ptr.h"

class Archive;
class BackupServer;
class Cluster;
class Connection;
class ESXServer;
class HostID;
class Hypervisor;
class JobInfo;
class StoragePoolInfo;
class VirtualHostInfo;
class Device;
class Group;
class SnapinItem;
class StorageDescriptor;
class Target;

// The registry of the tree's item kinds. It makes the tree items, each translated (Localize) before
// it is handed out, and owns the displayed fields of every kind: the field lists are built once,
// with the registry, and never change. The lists may be read from any thread; the items it makes
// belong to the UI thread.
class SnapinsStorage {
 public:
  SnapinsStorage();
  SnapinsStorage(const SnapinsStorage&) = delete;
  SnapinsStorage& operator=(const SnapinsStorage&) = delete;

  // The registry's own list of `kind` (kinds 4800 and 5000 share one); a new empty list for a
  // kind that has none.
  SharedPtr<SnapinItemFields> GetFieldsOfKind(unsigned kind) const;
  // A new list, the caller's to reorder or extend, of the same field objects in the same order.
  SharedPtr<SnapinItemFields> GetFields(int kind) const;

  // The root of the servers (kind 1000).
  SharedPtr<SnapinItem> CreateConnectionsItem() const;
  // A server group's row (kind 3000).
  SharedPtr<SnapinItem> CreateHostGroupItem(const SharedPtr<Group>& group) const;
  // A server's row (kind 1001) listed under an item of `parentKind`; `cluster` is the cluster
  // whose servers folder lists it (empty elsewhere).
  SharedPtr<SnapinItem> CreateHostItem(const SharedPtr<Connection>& connection, int parentKind,
                                       const SharedPtr<Cluster>& cluster) const;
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
  // The folders of one server: its devices (kind 2200) and its target groups (kind 1300); the
  // initiators folder (kind 1600) belongs to no server.
  SharedPtr<SnapinItem> CreateDevicesItem(const SharedPtr<Connection>& connection) const;
  SharedPtr<SnapinItem> CreateTargetsItem(const SharedPtr<Connection>& connection) const;
  SharedPtr<SnapinItem> CreateInitiatorsItem() const;
  // The clusters branch: the folder of every cluster (kind 7000), a cluster (7200), its servers
  // (7800) and storages (7400) folders, and one clustered storage of it (7600).
  SharedPtr<SnapinItem> CreateClustersItem() const;
  SharedPtr<SnapinItem> CreateClusterItem(const SharedPtr<Cluster>& cluster) const;
  SharedPtr<SnapinItem> CreateClusterServersItem(const SharedPtr<Cluster>& cluster) const;
  SharedPtr<SnapinItem> CreateClusterDevicesItem(const SharedPtr<Cluster>& cluster) const;
  SharedPtr<SnapinItem> CreateClusterDeviceItem(const SharedPtr<Cluster>& cluster,
                                                const SharedPtr<StorageDescriptor>& storage) const;
  // The backup branch (the tree makes its root itself): the archives folder (kind 6200) and an
  // archive (5000) of `pool` (may be empty) of `server`; a server's pools folder (3800) and a
  // pool (4200) of the server of `host` made under an item of `parentKind` (0 or 6200); a
  // machine (4800) and the physical machines (4000) and Xen servers (5800) folders; the two
  // host groups (6800, 6600), a server's Hyper-V (5400) and ESX (5600) servers folders, a
  // Hyper-V server (4600) and an ESX server (6000) made under an item of `parentKind`; the
  // backup servers folder (6400), a backup server (3400) and a job (5200) of `server`, whose
  // record's host text is `hostText`.
  SharedPtr<SnapinItem> CreateArchivesItem() const;
  SharedPtr<SnapinItem> CreateArchiveItem(const SharedPtr<Archive>& archive, const SharedPtr<StoragePoolInfo>& pool,
                                          const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateStoragePoolsItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateStoragePoolItem(const SharedPtr<StoragePoolInfo>& pool, const HostID& host,
                                              int parentKind) const;
  SharedPtr<SnapinItem> CreateMachineItem(const SharedPtr<BackupServer>& server,
                                          const SharedPtr<VirtualHostInfo>& machine) const;
  SharedPtr<SnapinItem> CreatePhysicalMachinesItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateXENServersItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateHyperVServerGroupItem() const;
  SharedPtr<SnapinItem> CreateESXServersGroupItem() const;
  SharedPtr<SnapinItem> CreateHyperVServersItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateESXServersItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateHypervisorItem(const SharedPtr<BackupServer>& server,
                                             const SharedPtr<Hypervisor>& hypervisor, int parentKind) const;
  SharedPtr<SnapinItem> CreateESXServerItem(const SharedPtr<BackupServer>& server, const SharedPtr<ESXServer>& esx,
                                            int parentKind) const;
  SharedPtr<SnapinItem> CreateBackupServersItem() const;
  SharedPtr<SnapinItem> CreateBackupServerItem(const SharedPtr<BackupServer>& server) const;
  SharedPtr<SnapinItem> CreateJobItem(const SharedPtr<JobInfo>& job, const SharedPtr<BackupServer>& server,
                                      const std::string& hostText) const;

 private:
  std::map<unsigned, SharedPtr<SnapinItemFields>> lists_;
};

// The one registry of the process, made on the first call (and again after a release). Any
// thread.
SnapinsStorage& GetSnapinsStorage();

// Deletes the registry when there is one; the application calls it when it exits, once no
// thread makes items any more. Field lists that callers still hold stay alive until they let
// them go.
void ReleaseSnapinsStorage();
