#pragma once

// A virtual machine that a backup server knows through a Hyper-V or ESX host (a row of the
// host's list), with its archives, its menu of machine actions and its backup and restore, and
// the two folders of a backup server that stand empty: the physical machines and the Xen
// servers. UI thread.

#include <string>

#include "console/backup/model/archive.h"
#include "console/tree/backup_item.h"

class SnapinMachine : public SnapinBackupItem {
 public:
  static constexpr unsigned kBackupCommand = 33406;
  static constexpr unsigned kRestoreCommand = 33430;
  static constexpr unsigned kStartCommand = 33671;
  static constexpr unsigned kStopCommand = 33673;
  static constexpr unsigned kShutDownCommand = 33679;
  static constexpr unsigned kResetCommand = 33680;
  static constexpr unsigned kPauseCommand = 33682;
  static constexpr unsigned kSuspendCommand = 33684;
  static constexpr unsigned kResumeCommand = 33686;
  static constexpr unsigned kRemoteDesktopCommand = 33690;
  static constexpr unsigned kRemoveCommand = 33777;
  static constexpr unsigned kCloneCommand = 33778;

  SnapinMachine(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>& machine);
  // A machine item stands for no server of its own.
  HostID GetHostID() const override { return {}; }
  void Localize(int) override;
  std::string GetFieldValue(const std::string& key) const override;
  // The archives of the machine's key, whatever the mode.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override;
  // A machine of the same full name (name@host, with case).
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
  // Shows the error of a backup (before a restore) job of the machine that runs, and says
  // whether one does.
  bool IsJobRunning() const;

 protected:
  // The machine actions by host type and state; restore only with archives.
  void AdjustMenu(ui::Menu& popup) const override;
  void RunCommand(unsigned commandId) override;
};

class SnapinPhysicalMachines : public SnapinBackupItem {
 public:
  explicit SnapinPhysicalMachines(const SharedPtr<BackupServer>& server);
  HostID GetHostID() const override { return {}; }
  // One folder is every other one.
  bool IsEqual(const SharedPtr<SnapinItem>&) const override { return true; }
};

class SnapinXENServers : public SnapinBackupItem {
 public:
  explicit SnapinXENServers(const SharedPtr<BackupServer>& server);
  std::string GetFieldValue(const std::string&) const override { return {}; }
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override;
};

// The base images of the machine key on every pool of `server`; an empty list without a server.
SharedPtr<ArchiveList> MachineArchives(const SharedPtr<BackupServer>& server, const std::string& machineKey);
// The first listed backup server that knows a machine of that key (its full name); empty when
// none does.
SharedPtr<BackupServer> FindServerOfMachine(const std::string& machineKey);
