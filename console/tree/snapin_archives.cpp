#include "console/tree/snapin_archives.h"

#include <algorithm>
#include <cstdio>

#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/controller/backup_operations.h"
#include "console/controller/snapins_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_machines.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {


// The archive action of each command: 0 test, 1 restore, 2 restore into a sandbox, 3 run.
int ModeOf(unsigned command) {
  switch (command) {
    case SnapinArchive::kTestCommand: return 0;
    case SnapinArchive::kRestoreCommand: return 1;
    case SnapinArchive::kSandboxCommand: return 2;
    case SnapinArchive::kRunCommand: return 3;
    default: return -1;
  }
}

// Every connected listed server's pools in order, for `add`.
template <class Add>
void ForEachConnectedPool(const Add& add) {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (!IsConnectedBackupServer(server)) continue;
    for (int p = 0; p < server->GetStoragePoolCount(); ++p) {
      if (const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(p); pool.Get() != nullptr) add(server, pool);
    }
  }
}

// The job kinds that hold an archive's machine: backups, restores and the archive jobs.
bool HoldsMachine(uint8_t jobType) { return jobType >= 1 && jobType <= 4; }

}  // namespace

std::string ArchiveSizeText(uint64_t bytes) {
  char number[64];
  std::snprintf(number, sizeof number, "%4.1lf %s", static_cast<double>(bytes / 1024 / 1024 / 1024),
                GetLocalizationManager().GetText("IDS_TYPE_PRESENTATION_GB").c_str());
  std::string text = number;
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

SnapinArchives::SnapinArchives() : SnapinBackupItem({kArchivesList, 33930, 33930, 0, nullptr}, {}) {}

void SnapinArchives::Localize(int) { SetName("Archives"); }

int SnapinArchives::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  ForEachConnectedPool([&](const SharedPtr<BackupServer>& server, const SharedPtr<StoragePoolInfo>& pool) {
    if (mode == kTreeMode) {
      children.push_back(GetSnapinsStorage().CreateStoragePoolItem(pool, server->GetHostID(), kArchivesList));
      return;
    }
    if (mode != kListMode) return;
    const SharedPtr<ArchiveList> archives = pool->GetArchives();
    if (archives.Get() == nullptr) return;
    for (const SharedPtr<Archive>& archive : *archives) {
      if (archive.Get() != nullptr) children.push_back(GetSnapinsStorage().CreateArchiveItem(archive, pool, server));
    }
  });
  return static_cast<int>(children.size());
}

bool SnapinArchives::IsExist() const { return GetBackupServersStorage().GetCount() > 0; }

void SnapinArchives::RunCommand(unsigned commandId) {
  if (commandId == kRefreshCommand) BackupOps()->RefreshAllBackupServers();
}

SnapinArchive::SnapinArchive(const SharedPtr<Archive>& archive, const SharedPtr<StoragePoolInfo>& pool,
                             const SharedPtr<BackupServer>& server)
    : SnapinBackupItem({kArchive, 33696, 33696, 33414, nullptr}, server) {
  SetArchive(archive);
  SetStoragePool(pool);
}

int SnapinArchive::GetImage(ui::Image& icon) const {
  icon = ui::Image();
  return GetArchive().Get() != nullptr && GetArchive()->GetKind() == Archive::kKindIncrement ? 33929 : 33696;
}

void SnapinArchive::Localize(int) {
  if (GetArchive().Get() != nullptr) SetName(GetArchive()->GetName());
}

std::string SnapinArchive::GetFieldValue(const std::string& key) const {
  const SharedPtr<Archive>& archive = GetArchive();
  if (archive.Get() == nullptr) return {};
  if (key == "ARCHIVE_NAME") return archive->GetName();
  if (key == "ARCHIVE_GUID") return archive->GetKey();
  if (key == "ARCHIVE_PATH") return archive->GetPath();
  if (key == "ARCHIVE_TYPE") return archive->GetTypeText();
  if (key == "ARCHIVE_CREATION_TIME") return archive->GetCreationTime();
  if (key == "SNAPIN_FIELD_ARCHIVE_MACHINE_NAME") return archive->GetMachineName();
  if (key == "SNAPIN_FIELD_ARCHIVE_MACHINE_IP") return archive->GetMachineIP();
  if (key == "SNAPIN_FIELD_ARCHIVE_MACHINE_OS") return archive->GetMachineOS();
  if (key == "SNAPIN_FIELD_ARCHIVE_MACHINE_GUID") return archive->GetMachineKey();
  if (key == "SNAPIN_FIELD_ARCHIVE_COMMENT") return archive->GetComment();
  if (key == "SNAPIN_FIELD_ARCHIVE_SIZE") return ArchiveSizeText(archive->GetSize());
  if (key == "SNAPIN_FIELD_ARCHIVE_STOR_POOL" || key == "SNAPIN_FIELD_ARCHIVES_SP_NAME") {
    return GetStoragePool().Get() != nullptr ? GetStoragePool()->GetName() : std::string();
  }
  if (key == "SNAPIN_FIELD_ARCHIVES_HOST_NAME" || key == "SNAPIN_FIELD_ARCHIVE_HOST_NAME") {
    // The last listed server that knows the machine.
    std::string host;
    BackupServersStorage& servers = GetBackupServersStorage();
    for (int i = 0; i < servers.GetCount(); ++i) {
      const SharedPtr<BackupServer> server = servers.GetServer(i);
      if (server.Get() != nullptr && server->FindVirtualMachine(archive->GetMachineKey()).Get() != nullptr) {
        host = server->GetHostID().GetValueText();
      }
    }
    return host;
  }
  if (key == "SNAPIN_FIELD_ARCHIVES_HYPERVISOR_NAME") {
    const SharedPtr<BackupServer>& server = GetBackupServer();
    if (server.Get() == nullptr) return {};
    const std::string name = archive->GetHostName();
    if (const SharedPtr<Hypervisor> hypervisor = server->FindHypervisor(name); hypervisor.Get() != nullptr) {
      return HyperVServerName(*hypervisor);
    }
    if (const SharedPtr<ESXServer> esx = server->FindESXServerByName(name); esx.Get() != nullptr) {
      return !esx->GetHostName().empty() ? esx->GetHostName() : esx->GetIPAddress();
    }
    return {};
  }
  return {};
}

int SnapinArchive::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  const SharedPtr<ArchiveList> increments =
      GetArchive().Get() != nullptr ? GetArchive()->GetIncrements() : SharedPtr<ArchiveList>();
  if (increments.Get() == nullptr) return static_cast<int>(children.size());
  for (const SharedPtr<Archive>& increment : *increments) {
    if (increment.Get() != nullptr) {
      children.push_back(GetSnapinsStorage().CreateArchiveItem(increment, GetStoragePool(), GetBackupServer()));
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinArchive::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetArchive().Get() != nullptr && GetArchive().Get() != nullptr &&
         other->GetArchive()->GetMachineKey() == GetArchive()->GetMachineKey() &&
         other->GetArchive()->GetName() == GetArchive()->GetName();
}

std::string SnapinArchive::GetIdentityKey() const {
  return GetArchive().Get() != nullptr ? GetArchive()->GetMachineKey() + "\n" + GetArchive()->GetName() : std::string();
}

bool SnapinArchive::IsExist() const { return GetArchive().Get() != nullptr && !GetArchive()->IsMarked(); }

bool SnapinArchive::CanUseArchive() const {
  const SharedPtr<Archive>& archive = GetArchive();
  if (archive.Get() == nullptr) return true;
  const SharedPtr<BackupServer> server = FindServerOfMachine(archive->GetMachineKey());
  if (server.Get() == nullptr) return true;
  const SharedPtr<JobList> jobs = server->GetJobs();
  if (jobs.Get() == nullptr) return true;
  return std::none_of(jobs->begin(), jobs->end(), [&](const SharedPtr<JobInfo>& job) {
    return job.Get() != nullptr && job->GetMachineIdentifier() == archive->GetMachineGUID() &&
           HoldsMachine(job->GetJobType());
  });
}

bool SnapinArchive::FillContextMenu(ui::Menu& menu, int mode) {
  if (!IsExist()) {
    menu = ui::Menu();
    menu.AppendSubMenu("");
    return false;
  }
  return SnapinBackupItem::FillContextMenu(menu, mode);
}

bool SnapinArchive::CanRemove() const {
  const SharedPtr<Archive>& archive = GetArchive();
  if (archive.Get() == nullptr || !CanUseArchive()) return false;
  if (archive->GetKind() != Archive::kKindIncrement) return true;
  // Only the newest increment goes: the ones after it are made from it.
  const Archive* base = archive->GetParent();
  return base != nullptr && archive->GetIncrementNumber() == base->GetLastIncrementNumber();
}

void SnapinArchive::AdjustMenu(ui::Menu& popup) const {
  popup.EnableById(static_cast<int>(kRemoveCommand), CanRemove());
}

void SnapinArchive::RunCommand(unsigned commandId) {
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  if (const int mode = ModeOf(commandId); mode >= 0) {
    if (CanUseArchive()) {
      operations->RunArchiveAction(GetArchive(), GetBackupServer(), mode);
    } else {
      ShowBackupItemError("IDS_ERR_MSG_ARCHIVE_ALREADY_USED");
    }
    return;
  }
  if (commandId == kRemoveCommand) {
    // The menu offers the removal under this rule; a command from elsewhere keeps to it too.
    if (!CanRemove()) return;
    operations->RemoveArchive(GetArchive(), GetBackupServer());
    RefreshBackupServerViews(GetBackupServer());
    RefreshBackupPages();
  } else if (commandId == kArchiveRefreshCommand) {
    RefreshBackupServerViews(GetBackupServer());
    RefreshBackupPages();
  }
}
