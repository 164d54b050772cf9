#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/controller/snapin_item_field.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Archive;
class BackupServer;
class Cluster;
class Connection;
class ESXServer;
class JobInfo;
class StoragePoolInfo;
class VirtualHostInfo;
struct ConsoleRefreshResult;
class Device;
class Group;
class Hypervisor;
class StorageDescriptor;
class Target;
namespace ui {
class Image;
class Menu;
class TipWindow;
}  // namespace ui

// One row of the navigation tree: the tree's view of one thing of the data model (a server, a
// target, a device, a group) or of a fixed folder. It holds shares of the model objects it
// shows, its kind code and the kind of the item it was made under; the tree asks it for its
// text, icon, children, tooltip and identity, and hands it menu commands, keys and background
// refresh results. Every default is a neutral value. Created, used and released on the UI
// thread; always held through SharedPtr.
class SnapinItem {
 public:
  // Kind codes the tree and the controller test.
  static constexpr int kServersRoot = 1000;
  static constexpr int kServer = 1001;
  static constexpr int kTargetsList = 1300;
  static constexpr int kInitiators = 1600;
  static constexpr int kDevice = 1900;
  static constexpr int kDevicesList = 2200;
  static constexpr int kTarget = 2600;
  static constexpr int kServerGroup = 3000;
  static constexpr int kTargetGroup = 3200;
  static constexpr int kBackupServer = 3400;
  static constexpr int kBackupRoot = 3600;
  static constexpr int kStoragePools = 3800;
  static constexpr int kPhysicalMachines = 4000;
  static constexpr int kStoragePool = 4200;
  static constexpr int kHypervisor = 4600;
  static constexpr int kMachine = 4800;
  static constexpr int kArchive = 5000;
  static constexpr int kJob = 5200;
  static constexpr int kHyperVServers = 5400;
  static constexpr int kEsxServers = 5600;
  static constexpr int kXenServers = 5800;
  static constexpr int kEsxServer = 6000;
  static constexpr int kArchivesList = 6200;
  static constexpr int kBackupServersList = 6400;
  static constexpr int kEsxServerGroup = 6600;
  static constexpr int kHyperVServerGroup = 6800;
  static constexpr int kClustersRoot = 7000;
  static constexpr int kCluster = 7200;
  static constexpr int kClusterDevicesList = 7400;
  static constexpr int kClusterDevice = 7600;
  static constexpr int kClusterServersList = 7800;
  // The context menu's Refresh command.
  static constexpr unsigned kRefreshCommand = 32814;
  // Key actions of the tree (OnKeyAction).
  static constexpr int kKeyInsert = 0;
  static constexpr int kKeyDelete = 1;
  static constexpr int kKeyEnter = 2;

  SnapinItem(int kind, SharedPtr<Connection> connection, SharedPtr<Target> target,
             SharedPtr<Group> group);
  SnapinItem(const SnapinItem&) = delete;
  SnapinItem& operator=(const SnapinItem&) = delete;
  virtual ~SnapinItem();

  int GetKind() const { return kind_; }
  int GetParentKind() const { return parentKind_; }
  // Empty when the item has none.
  const SharedPtr<Connection>& GetConnection() const { return connection_; }
  const SharedPtr<Target>& GetTarget() const { return target_; }
  const SharedPtr<Group>& GetGroup() const { return group_; }
  const SharedPtr<Device>& GetDevice() const { return device_; }
  const SharedPtr<Cluster>& GetCluster() const { return cluster_; }
  // The clustered storage a clustered-storage item stands for; empty for every other item.
  const SharedPtr<StorageDescriptor>& GetStorageDescriptor() const { return storage_; }
  // The backup product's model objects an item stands for (a backup archive: its archive, pool
  // and backup server ...); each is empty for an item that has none.
  const SharedPtr<BackupServer>& GetBackupServer() const { return backupServer_; }
  const SharedPtr<StoragePoolInfo>& GetStoragePool() const { return storagePool_; }
  const SharedPtr<VirtualHostInfo>& GetVirtualHost() const { return virtualHost_; }
  const SharedPtr<Archive>& GetArchive() const { return archive_; }
  const SharedPtr<Hypervisor>& GetHypervisor() const { return hypervisor_; }
  const SharedPtr<JobInfo>& GetJob() const { return job_; }
  const SharedPtr<ESXServer>& GetESXServer() const { return esxServer_; }
  // The server the item belongs to: by default its connection's; empty without a connection.
  virtual HostID GetHostID() const;
  // The option of `key`; false when unset. Option 0 of a target item is set.
  bool GetOption(int key) const;

  // The row's text (outside text: the tree escapes it before it becomes markup).
  virtual std::string GetDisplayName() const { return name_; }
  // The icon of the item in lists: an icon resource number, or 0 with the picture in `icon`
  // (which may stay null); -1 and no picture for none.
  virtual int GetImage(ui::Image& icon) const;
  // The icon of the item's row in the tree, answered the same way.
  virtual int GetTreeImage(ui::Image& icon) const;

  // The columns of the list of the item's children: by default the registry's list of the
  // item's kind (a new array of the shared fields, free to reorder).
  virtual SharedPtr<SnapinItemFields> GetFields() const;
  // The text of one field of this item; by default GetCommonFieldValue.
  virtual std::string GetFieldValue(const std::string& key) const { return GetCommonFieldValue(key); }
  // The display name (the item's fixed caption) for "NAME_COMMON", compared with case; empty
  // for every other key.
  std::string GetCommonFieldValue(const std::string& key) const;
  // What the console plug-in that owns the item's device reports of it; 0 without one.
  virtual int QueryPluginValue() const { return 0; }
  // A text by which a list finds the item's row again; empty unless the kind has one.
  virtual std::string GetUniqueKey() const { return {}; }
  // Appends the item's current child items in display order and returns the array's new size;
  // `mode` 1 asks for the children as the tree shows them.
  virtual int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const;
  // Appends the type names of the items that can be the item's children; returns the new size.
  virtual int GetChildrenClasses(std::vector<std::string>& classes) const {
    return static_cast<int>(classes.size());
  }
  // Whether `other` stands for the same thing; by default only the item itself.
  virtual bool IsEqual(const SharedPtr<SnapinItem>& other) const { return other.Get() == this; }
  // A text that two items of one kind share whenever IsEqual holds for them (empty by default):
  // a lookup among many items compares only the items of the same kind and key.
  virtual std::string GetIdentityKey() const { return {}; }
  // True when `other` is not empty and of the same kind.
  bool IsSameKind(const SharedPtr<SnapinItem>& other) const;
  // True when `other` is not empty and was made under an item of the same kind.
  bool IsSameParentKind(const SharedPtr<SnapinItem>& other) const;
  // Whether the model object behind the item still exists.
  virtual bool IsExist() const { return true; }
  virtual bool HasToolTip() const { return false; }
  // Writes the tip's title and text.
  virtual void FillToolTip(ui::TipWindow& tip) const { (void)tip; }
  // (Re)computes the item's fixed texts in the current language.
  virtual void Localize(int) {}
  // The tree's keys for the selected row (kKeyInsert, kKeyDelete, kKeyEnter).
  virtual void OnKeyAction(int action) { (void)action; }
  // The tree names the child row it selected below this item.
  virtual void SetCurrentChild(const SharedPtr<SnapinItem>& child) { (void)child; }

  // Fills `menu` with the item's context menu: its first sub-menu is the popup that shows.
  // `mode` 0 asks for the menu of the tree and the pages. False when the item has no menu.
  virtual bool FillContextMenu(ui::Menu& menu, int mode) {
    (void)menu;
    (void)mode;
    return false;
  }
  // The icon that the item's plug-in registered for a command of its menu; null when none.
  virtual ui::Image GetContextMenuIcon(unsigned commandId) const;
  // Runs a context-menu command (or one the item's keys map) on the item; true when the item
  // handled it, false to leave it to the caller (the default).
  virtual bool OnCommand(unsigned commandId) {
    (void)commandId;
    return false;
  }
  bool ExecuteCommand(unsigned commandId) { return OnCommand(commandId); }

  // Another item that the tree attaches to this one; an empty `item` leaves the earlier one.
  void SetLinkedItem(const SharedPtr<SnapinItem>& item);
  const SharedPtr<SnapinItem>& GetLinkedItem() const { return linkedItem_; }

  // The tree hands the selected item the background refresh's replies (command 1000) so that
  // its pages show fresh data. Items without pages ignore them.
  virtual void OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
    (void)command;
    (void)result;
  }

 protected:
  void SetDevice(SharedPtr<Device> device);
  void SetCluster(const SharedPtr<Cluster>& cluster);
  void SetStorageDescriptor(const SharedPtr<StorageDescriptor>& storage);
  void SetBackupServer(const SharedPtr<BackupServer>& server) { backupServer_ = server; }
  void SetStoragePool(const SharedPtr<StoragePoolInfo>& pool) { storagePool_ = pool; }
  void SetVirtualHost(const SharedPtr<VirtualHostInfo>& machine) { virtualHost_ = machine; }
  void SetArchive(const SharedPtr<Archive>& archive) { archive_ = archive; }
  void SetHypervisor(const SharedPtr<Hypervisor>& hypervisor) { hypervisor_ = hypervisor; }
  void SetJob(const SharedPtr<JobInfo>& job) { job_ = job; }
  void SetESXServer(const SharedPtr<ESXServer>& esx) { esxServer_ = esx; }
  void SetParentKind(int kind) { parentKind_ = kind; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetOption(int key, bool value) { options_[key] = value; }

 private:
  int kind_;
  int parentKind_ = 0;
  std::string name_;
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  SharedPtr<Group> group_;
  SharedPtr<Device> device_;
  SharedPtr<Cluster> cluster_;
  SharedPtr<StorageDescriptor> storage_;
  SharedPtr<BackupServer> backupServer_;
  SharedPtr<StoragePoolInfo> storagePool_;
  SharedPtr<VirtualHostInfo> virtualHost_;
  SharedPtr<Archive> archive_;
  SharedPtr<Hypervisor> hypervisor_;
  SharedPtr<JobInfo> job_;
  SharedPtr<ESXServer> esxServer_;
  std::map<int, bool> options_;
  SharedPtr<SnapinItem> linkedItem_;
};
