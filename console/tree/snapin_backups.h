#pragma once

// The backup branch's root, the folder of every backup server, one backup server and one job of
// a backup server (the jobs list's rows; the tree shows none). The root and the servers folder
// start the all-server actions; a backup server offers connect, disconnect, removal, pool
// configuration, its wizards and its refresh by its state; a job can be stopped. UI thread.

#include <string>

#include "console/tree/backup_item.h"

// What the root and the servers folder share: the same menu, rule and eight commands.
class SnapinBackupsFolder : public SnapinBackupItem {
 public:
  static constexpr unsigned kInstallBackupCommand = 33780;
  static constexpr unsigned kDownloadCommand = 33689;
  static constexpr unsigned kAddBackupServerCommand = 33395;
  // The installation setting that holds the address of the backup product's download page.
  static constexpr const char* kDownloadPageSetting = "BackupProductDownloadPage";

  SnapinBackupsFolder(int kind, const char* captionKey);
  // Opens the download page of the installation setting on the desktop; without the setting,
  // or when the desktop cannot open it, the user is told so (and the log).
  static void OpenDownloadPage();
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override { return IsSameKind(other); }

 protected:
  // No download entry while the product's installer package is at hand.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinBackups : public SnapinBackupsFolder {
 public:
  SnapinBackups();
  // In the tree: the archives folder while a backup server is known, the ESX and the Hyper-V
  // servers groups, then the backup servers folder while one is known. None in lists.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;

 protected:
  // Besides the folder's rule: the wizards only while a connected server knows a host.
  void AdjustMenu(ui::Menu& popup) const override;
};

class SnapinBackupServers : public SnapinBackupsFolder {
 public:
  SnapinBackupServers();
  // In the tree: one row per listed backup server, whatever its state.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  bool IsExist() const override;
};

class SnapinBackupServer : public SnapinBackupItem {
 public:
  static constexpr unsigned kConnectCommand = 33434;
  static constexpr unsigned kDisconnectCommand = 33401;
  static constexpr unsigned kRemoveCommand = 33415;

  explicit SnapinBackupServer(const SharedPtr<BackupServer>& server);
  // The server's identity text, read at each call (the server may be moved).
  std::string GetDisplayName() const override;
  void Localize(int) override;
  // While connected: the pools folder, the Hyper-V servers folder and the ESX servers folder in
  // the tree, and a row of the server itself in lists.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  std::string GetIdentityKey() const override;

 protected:
  // Connected: no connect. Not connected: only connect and remove.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinJob : public SnapinBackupItem {
 public:
  static constexpr unsigned kStopJobCommand = 33665;

  // `hostText` is the job record's host text, which names the hypervisor of its machine.
  SnapinJob(const SharedPtr<JobInfo>& job, const SharedPtr<BackupServer>& server, std::string hostText);
  // The server's address, the host text and the job's id: "192.168.1.5:HV1:17"; empty without
  // a server or a job.
  static std::string BuildUniqueKey(const SharedPtr<BackupServer>& server, const std::string& hostText,
                                    const SharedPtr<JobInfo>& job);
  std::string GetUniqueKey() const override { return BuildUniqueKey(GetBackupServer(), hostName_, GetJob()); }
  // The name of the Hyper-V or ESX server the host text names on the job's server; empty when
  // it names none.
  std::string GetHypervisorName() const;
  std::string GetFieldValue(const std::string&) const override { return {}; }
  void Localize(int) override {}
  // The same machine and job id.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  bool IsExist() const override { return GetJob().Get() != nullptr; }

 protected:
  void RunCommand(unsigned commandId) override;

 private:
  const std::string hostName_;
};
