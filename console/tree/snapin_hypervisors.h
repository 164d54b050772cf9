#pragma once

// The hypervisor hosts the backup servers know: the two group folders below the backup root
// (the hosts of every backup server), a backup server's Hyper-V servers and ESX servers folders,
// and one Hyper-V server or ESX server, whose list rows are its virtual machines. A host below a
// group folder is named with its backup server, "%s(%s)". UI thread.

#include <string>

#include "console/tree/backup_item.h"

// The two group folders: every backup server's hosts, the all-server wizards.
class SnapinHostsGroup : public SnapinBackupItem {
 public:
  SnapinHostsGroup(int kind, int icon, int menu, const char* captionKey);
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }
  // While the tree shows the archives folder, or no backup server is known.
  bool IsExist() const override;

 protected:
  // The wizards only while some backup server is connected.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinHyperVServerGroup : public SnapinHostsGroup {
 public:
  SnapinHyperVServerGroup();
  // The Hyper-V servers of every connected backup server.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // Its children are Hyper-V servers: the fields of a backup server's Hyper-V servers folder.
  SharedPtr<SnapinItemFields> GetFields() const override;
};

class SnapinESXServersGroup : public SnapinHostsGroup {
 public:
  SnapinESXServersGroup();
  // The ESX servers of every listed backup server, connected or not.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // Its children are ESX servers: the fields of a backup server's ESX servers folder.
  SharedPtr<SnapinItemFields> GetFields() const override;
};

// A backup server's folder of its Hyper-V or ESX servers.
class SnapinHostsFolder : public SnapinBackupItem {
 public:
  SnapinHostsFolder(const Look& look, const SharedPtr<BackupServer>& server);
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override { return GetHostID().GetKey(); }

 protected:
  void RunCommand(unsigned commandId) override;
};

class SnapinHyperVServers : public SnapinHostsFolder {
 public:
  explicit SnapinHyperVServers(const SharedPtr<BackupServer>& server);
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
};

class SnapinESXServers : public SnapinHostsFolder {
 public:
  explicit SnapinESXServers(const SharedPtr<BackupServer>& server);
  std::string GetFieldValue(const std::string&) const override { return {}; }
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;

 protected:
  void RunCommand(unsigned commandId) override;
};

class SnapinHypervisor : public SnapinBackupItem {
 public:
  // `parentKind`: kHyperVServers or kHyperVServerGroup.
  SnapinHypervisor(const SharedPtr<BackupServer>& server, const SharedPtr<Hypervisor>& hypervisor, int parentKind);
  void Localize(int) override;
  std::string GetFieldValue(const std::string& key) const override;
  // In lists only: one row per virtual machine.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same backup server and the same Hyper-V server's name.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override;
  bool IsExist() const override;

 protected:
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinESXServer : public SnapinBackupItem {
 public:
  static constexpr unsigned kConnectCommand = 33798;
  static constexpr unsigned kRemoveCommand = 33810;

  // `parentKind`: kEsxServers or kEsxServerGroup.
  SnapinESXServer(const SharedPtr<BackupServer>& server, const SharedPtr<ESXServer>& esx, int parentKind);
  // The ESX server's own identity.
  HostID GetHostID() const override;
  void Localize(int) override;
  std::string GetFieldValue(const std::string& key) const override;
  // In lists only: one row per virtual machine.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // The same place, identity and agent.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override { return GetHostID().GetKey(); }
  bool IsExist() const override;

 protected:
  // Connect only while the backup server has no login to it; the wizards only while connected.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};
