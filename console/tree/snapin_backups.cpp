/*
 * Gives the backup items of the console tree their child rows, menu states and command handling.
 * Rows are made by the snapins storage from what the backup servers storage holds at that moment,
 * so the items keep no list of their own. AdjustMenu grays or removes entries, and RunCommand
 * hands a chosen command mainly to the shared backup operations object. The two folders act for
 * the servers as a whole through one common handler, while a server or job row acts on the server
 * it was built with.
 */
#include "console/tree/snapin_backups.h"

#include <optional>
#include <string>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/security/installation_settings.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/menu/menu.h"

namespace {


// A connected server that knows a host the wizards can work on.
bool AnyConnectedServerKnowsAHost() {
  // The ESX list counts as soon as it is not empty, while the Hyper-V list needs one entry that is
  // not null. A connected server with no ESX servers and a Hyper-V list of one null entry
  // therefore does not count, and the search goes on to the next server.
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (!IsConnectedBackupServer(server)) continue;
    const SharedPtr<ESXServerList> esx = server->GetESXServers();
    if (esx.Get() != nullptr && !esx->empty()) return true;
    const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
    if (hypervisors.Get() == nullptr) continue;
    for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
      if (hypervisor.Get() != nullptr) return true;
    }
  }
  return false;
}

}  // namespace

void SnapinBackupsFolder::OpenDownloadPage() {
  const std::optional<std::string> page = GetInstallationSettings().Get(SnapinBackupsFolder::kDownloadPageSetting);
  const LocalizationManager& texts = GetLocalizationManager();
  if (!page || page->empty()) {
    GetLogManager().LogError(0, "SnapinBackups>>no download page is set (%s)", SnapinBackupsFolder::kDownloadPageSetting);
    GetNotificationManager().ShowError(
        "", texts.FormatText("IDS_MSG_ERR_BACKUP_DOWNLOAD_PAGE_NOT_SET", SnapinBackupsFolder::kDownloadPageSetting),
        nullptr);
    return;
  }
  if (!ui::OpenWithDesktop(*page)) {
    GetLogManager().LogError(0, "SnapinBackups>>the download page did not open");
    GetNotificationManager().ShowError("", texts.FormatText("IDS_MSG_ERR_BACKUP_DOWNLOAD_PAGE_NOT_OPENED", *page),
                                       nullptr);
  }
}

SnapinBackupsFolder::SnapinBackupsFolder(int kind, const char* captionKey)
    : SnapinBackupItem({kind, 33421, 33431, 33433, captionKey}, {}) {}

void SnapinBackupsFolder::AdjustMenu(ui::Menu& popup) const {
  // The installer is looked up with both values of the flag, and one hit is enough to take the
  // entry out of the menu altogether rather than gray it.
  if (GetConfigurationManager().IsOrbenilInstallerExist(false) || GetConfigurationManager().IsOrbenilInstallerExist(true)) {
    popup.RemoveById(static_cast<int>(kDownloadCommand));
  }
}

void SnapinBackupsFolder::RunCommand(unsigned commandId) {
  // The shared pointer is held for the whole call, so the operations object cannot be destroyed
  // before the wizard call made on it returns.
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  switch (commandId) {
    case kInstallBackupCommand: operations->RunInstallBackupServerWizard(); break;
    case kAddEsxServerCommand: operations->RunAddESXServerWizard({}); break;
    case kAddHyperVServerCommand: operations->RunAddHyperVWizard(); break;
    case kBackupWizardCommand: operations->RunBackupWizard({}, {}); break;
    case kRestoreWizardCommand: operations->RunRestoreWizard({}, {}); break;
    case kRefreshCommand: operations->RefreshAllBackupServers(); break;
    case kAddBackupServerCommand:
      if (ConsoleFrontController* controller = GetFrontController()) controller->GetBackupActions().AddBackupServers();
      break;
    case kDownloadCommand: OpenDownloadPage(); break;
    default: break;
  }
}

SnapinBackups::SnapinBackups() : SnapinBackupsFolder(kBackupRoot, "IDS_TRV_BACKUPS_SERVER") {}

int SnapinBackups::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  // Rows are appended to what the caller passed in, and the result is the size of the whole
  // vector. In another mode nothing is added, so a vector that came in with 3 rows returns 3.
  if (mode != kTreeMode) return static_cast<int>(children.size());
  // Read once, so that both optional folders appear or stay away together: an empty vector ends
  // with 2 rows when no server is known and with 4 otherwise.
  const bool known = GetBackupServersStorage().GetCount() > 0;
  if (known) children.push_back(GetSnapinsStorage().CreateArchivesItem());
  children.push_back(GetSnapinsStorage().CreateESXServersGroupItem());
  children.push_back(GetSnapinsStorage().CreateHyperVServerGroupItem());
  if (known) children.push_back(GetSnapinsStorage().CreateBackupServersItem());
  return static_cast<int>(children.size());
}

void SnapinBackups::AdjustMenu(ui::Menu& popup) const {
  SnapinBackupsFolder::AdjustMenu(popup);
  const bool wizards = AnyConnectedServerKnowsAHost();
  popup.EnableById(static_cast<int>(kBackupWizardCommand), wizards);
  popup.EnableById(static_cast<int>(kRestoreWizardCommand), wizards);
}

SnapinBackupServers::SnapinBackupServers() : SnapinBackupsFolder(kBackupServersList, "IDS_TRV_BACKUP_SERVERS") {}

int SnapinBackupServers::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode != kTreeMode) return static_cast<int>(children.size());
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() != nullptr) children.push_back(GetSnapinsStorage().CreateBackupServerItem(server));
  }
  return static_cast<int>(children.size());
}

// The same test by which the root decides to show this folder, so the two must change together.
bool SnapinBackupServers::IsExist() const { return GetBackupServersStorage().GetCount() > 0; }

SnapinBackupServer::SnapinBackupServer(const SharedPtr<BackupServer>& server)
    : SnapinBackupItem({kBackupServer, 33402, 33401, 33403, nullptr}, server) {}

std::string SnapinBackupServer::GetDisplayName() const { return GetHostID().GetValueText(); }

void SnapinBackupServer::Localize(int) { SetName(GetHostID().GetValueText()); }

int SnapinBackupServer::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  // Comes before the mode check, so a disconnected server adds nothing in the tree or in lists.
  if (!IsServerConnected()) return static_cast<int>(children.size());
  const SharedPtr<BackupServer>& server = GetBackupServer();
  if (mode == kTreeMode) {
    children.push_back(GetSnapinsStorage().CreateStoragePoolsItem(server));
    children.push_back(GetSnapinsStorage().CreateHyperVServersItem(server));
    children.push_back(GetSnapinsStorage().CreateESXServersItem(server));
  } else if (mode == kListMode) {
    children.push_back(GetSnapinsStorage().CreateBackupServerItem(server));
  }
  return static_cast<int>(children.size());
}

// Two items are equal when their host identities match, even if they hold different BackupServer
// objects. The kind is tested first, so the other item's host is compared only when it is a server
// row too.
bool SnapinBackupServer::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID());
}

std::string SnapinBackupServer::GetIdentityKey() const { return GetHostID().GetKey(); }

void SnapinBackupServer::AdjustMenu(ui::Menu& popup) const {
  if (IsServerConnected()) {
    GrayEntry(popup, kConnectCommand);
    return;
  }
  // Remove is missing from this list and is left alone in either state. The cast gives the list a
  // single element type, which a braced list in a range loop must have.
  for (unsigned command : {kBackupWizardCommand, kRestoreWizardCommand, static_cast<unsigned>(kRefreshCommand),
                           kDisconnectCommand, kConfigurePoolCommand}) {
    GrayEntry(popup, command);
  }
}

void SnapinBackupServer::RunCommand(unsigned commandId) {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  switch (commandId) {
    case kConnectCommand:
      // The state is tested again here, so a connect command that arrives for a connected server
      // starts no second login.
      if (!IsServerConnected()) operations->LoginToBackupServer(server, false);
      break;
    case kDisconnectCommand: operations->DisconnectBackupServer(server); break;
    case kRemoveCommand: operations->RemoveBackupServer(server); break;
    case kConfigurePoolCommand:
      // Only the pool at index 0 is configured from here. Without a server or without that pool
      // the command ends quietly.
      if (server.Get() != nullptr) {
        if (const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(0); pool.Get() != nullptr) {
          operations->RunConfigureStoragePoolWizard(server, pool);
        }
      }
      break;
    // Whatever is not specific to this row goes to the handler that job rows use for their refresh
    // as well.
    default: RunServerCommand(commandId); break;
  }
}

SnapinJob::SnapinJob(const SharedPtr<JobInfo>& job, const SharedPtr<BackupServer>& server, std::string hostText)
    : SnapinBackupItem({kJob, 33407, 33406, 33676, nullptr}, server), hostName_(std::move(hostText)) {
  SetJob(job);
}

std::string SnapinJob::BuildUniqueKey(const SharedPtr<BackupServer>& server, const std::string& hostText,
                                      const SharedPtr<JobInfo>& job) {
  if (server.Get() == nullptr || job.Get() == nullptr) return {};
  std::string key = server->GetHostID().GetIPAddressText();
  key.append(1, ':').append(hostText).append(1, ':').append(std::to_string(job->GetID()));
  return key;
}

std::string SnapinJob::GetHypervisorName() const {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  if (server.Get() == nullptr) return {};
  // Hyper-V servers are searched before ESX servers, so a host text found among both gives the
  // Hyper-V name.
  if (const SharedPtr<Hypervisor> hypervisor = server->FindHypervisor(hostName_); hypervisor.Get() != nullptr) {
    return HyperVServerName(*hypervisor);
  }
  if (const SharedPtr<ESXServer> esx = server->FindESXServerByName(hostName_); esx.Get() != nullptr) {
    return !esx->GetHostName().empty() ? esx->GetHostName() : esx->GetIPAddress();
  }
  return {};
}

bool SnapinJob::IsEqual(const SharedPtr<SnapinItem>& other) const {
  // An item without a job equals nothing, not even itself. These tests also protect the reads
  // below.
  if (!IsSameKind(other) || other->GetJob().Get() == nullptr || GetJob().Get() == nullptr) return false;
  // The id alone is not enough: job 17 of one machine and job 17 of another are different rows.
  return other->GetJob()->GetMachineIdentifier() == GetJob()->GetMachineIdentifier() &&
         other->GetJob()->GetID() == GetJob()->GetID();
}

void SnapinJob::RunCommand(unsigned commandId) {
  if (commandId == kStopJobCommand) {
    BackupOps()->InitiateStopJob(GetHostID(), GetJob());
  } else if (commandId == kRefreshCommand) {
    RunServerCommand(commandId);
  }
}
